#!/usr/bin/env python3
"""Reads the setup file as a ZIP archive the way other tools do and prints
its entry names decoded as GBK, one a line. Fails when the central directory
does not count its offsets from the start of the file, when an entry carries
the UTF-8 flag, or when a checksum is wrong."""
import struct
import sys
import zipfile

path = sys.argv[1]
with open(path, 'rb') as f:
    data = f.read()
if data[:4] != b'\x7fELF':
    sys.exit('the setup file is not an executable')
end = data.rfind(b'PK\x05\x06')
if end < 0:
    sys.exit('no archive at the end of the file')
_, _, _, _, count, size, offset, _ = struct.unpack('<IHHHHIIH', data[end:end + 22])
if offset + size != end:
    sys.exit('central directory offsets do not count from the start of the file')
archive = zipfile.ZipFile(path)
if len(archive.infolist()) != count:
    sys.exit('entry count differs')
bad = archive.testzip()
if bad is not None:
    sys.exit('bad checksum: %r' % bad)
for info in archive.infolist():
    if info.flag_bits & 0x800:
        sys.exit('UTF-8 flag on %r' % info.filename)
    if data[info.header_offset:info.header_offset + 4] != b'PK\x03\x04':
        sys.exit('no local header at the offset of %r' % info.filename)
    name = info.filename.encode('cp437').decode('gbk')
    sys.stdout.buffer.write((name + '\n').encode('utf-8'))
