/* The start of the setup file: a small program that needs nothing but the C
 * library and zlib, which every Linux desktop has. The installation archive
 * follows it in the same file; it carries the setup window with the Qt
 * libraries and plugins it needs. This program unpacks the setup window and
 * its run-time files ("setup/", "lib/", "plugins/", "translations/",
 * "qt.conf") into a private temporary folder, runs it with the path of the
 * setup file in VESTRA_SETUP_ARCHIVE and the same arguments, waits for it,
 * removes the folder and ends with its exit code. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

/* The title for the message windows opened by tell. It is joined into the zenity argument by
   string-literal concatenation. */
#define TITLE "衡衣服装鞋业管理软件配置安装软件"

/* Holds the private temporary folder once makeTempFolder succeeds, and is empty otherwise.
   removeTempFolder empties it again, so a second removal does nothing. */
static char g_tempFolder[PATH_MAX];
/* Set in the parent only after fork succeeds; passOn forwards signals only while it is positive. */
static volatile pid_t g_child = 0;

/* A message for the user: on the terminal, or in a small window when the
 * setup file was started from the desktop (no terminal to read it). */
static void tell(const char *text)
{
    /* The message always goes to standard error. A window is added only when standard error is not
       a terminal and DISPLAY is set. */
    fprintf(stderr, "%s\n", text);
    if (isatty(STDERR_FILENO) || !getenv("DISPLAY"))
        return;
    /* Each execlp returns only when its program cannot start, so the child tries zenity, then
       kdialog, then xmessage, and exits with 127 if none runs. If fork fails, the message stays on
       standard error only. */
    const pid_t pid = fork();
    if (pid == 0) {
        char textArgument[4096];
        snprintf(textArgument, sizeof textArgument, "--text=%s", text);
        execlp("zenity", "zenity", "--error", "--no-markup", "--title=" TITLE, textArgument, (char *)NULL);
        execlp("kdialog", "kdialog", "--title", TITLE, "--error", text, (char *)NULL);
        execlp("xmessage", "xmessage", "-center", text, (char *)NULL);
        _exit(127);
    }
    /* Waiting keeps the setup from going on or ending while the message window is still open. */
    if (pid > 0)
        waitpid(pid, NULL, 0);
}

/* Formats a message with two string arguments; callers with only one pass "" as the second. */
static void tellf(const char *format, const char *a, const char *b)
{
    char text[4096];
    snprintf(text, sizeof text, format, a, b);
    tell(text);
}

/* Little-endian reads, the byte order of the archive headers: bytes 0x34 0x12 give 0x1234. */
static uint16_t get16(const unsigned char *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static uint32_t get32(const unsigned char *p) { return (uint32_t)get16(p) | ((uint32_t)get16(p + 2) << 16); }

/* Reads exactly size bytes at offset, resuming after short reads and EINTR. Reaching the end of
   the file early (n == 0) counts as failure. */
static int readAt(int fd, void *buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, (char *)buffer + done, size - done, offset + (off_t)done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += (size_t)n;
    }
    return 0;
}

/* Writes every byte, resuming after partial writes and EINTR. A zero-byte write counts as failure
   so the loop cannot spin. */
static int writeAll(int fd, const void *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, (const char *)buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += (size_t)n;
    }
    return 0;
}

/* The part of the archive the setup window needs, and where it goes in the
 * temporary folder; NULL for entries that only the installation needs. */
static const char *runtimeName(const char *name)
{
    static const char *const shared[] = {"lib/", "plugins/", "translations/"};
    /* Entries under setup/ lose that prefix, so setup/vestra-setup lands as vestra-setup, the
       program main runs. The setup/ folder entry itself maps to "" and is skipped by the caller. */
    if (strncmp(name, "setup/", 6) == 0)
        return name + 6;
    if (strcmp(name, "qt.conf") == 0)
        return name;
    for (size_t i = 0; i < sizeof shared / sizeof *shared; ++i)
        if (strncmp(name, shared[i], strlen(shared[i])) == 0)
            return name;
    return NULL;
}

/* Relative, no "..", no empty or "." part. */
static int isSafeName(const char *name)
{
    /* Checked part by part: lib/x.so and lib/ pass, while /etc, lib//x, ./x and lib/../x are
       refused, keeping every target below the temporary folder's path. */
    if (!*name || *name == '/')
        return 0;
    const char *part = name;
    for (;;) {
        const char *end = strchr(part, '/');
        const size_t length = end ? (size_t)(end - part) : strlen(part);
        /* An empty last part means the name ended with '/'; empty parts anywhere else are refused
           below. */
        if (!end && length == 0)
            return 1; /* a folder's trailing '/' */
        if (length == 0 || (length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.'))
            return 0;
        if (!end)
            return 1;
        part = end + 1;
    }
}

static int makeParents(char *path)
{
    /* Starts after the first character so a leading '/' never leaves an empty path. Each '/' in
       turn is cut to an end so mkdir sees one ancestor, then restored. Existing folders count as
       success, and the last part is created only when it ends with '/'. */
    for (char *slash = strchr(path + 1, '/'); slash; slash = strchr(slash + 1, '/')) {
        *slash = '\0';
        const int failed = mkdir(path, 0700) != 0 && errno != EEXIST;
        *slash = '/';
        if (failed)
            return -1;
    }
    return 0;
}

/* Copies or inflates one entry's data to `target`. Returns 0, or -1 with
 * errno set (EIO for a damaged archive). */
static int extractEntry(int archive, off_t dataStart, uint16_t method, uint32_t packed, uint32_t size, uint32_t crc,
                        mode_t mode, const char *target)
{
    /* Only stored (0) and deflated (8) entries are understood; any other method is reported as a
       damaged archive. */
    if (method != 0 && method != 8) {
        errno = EIO;
        return -1;
    }
    const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (out < 0)
        return -1;
    unsigned char in[1 << 16], inflated[1 << 16];
    z_stream z;
    memset(&z, 0, sizeof z);
    /* Negative window bits make zlib read raw deflate data without a zlib header, the form archive
       entries carry. */
    if (method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        close(out);
        errno = ENOMEM;
        return -1;
    }
    uLong check = crc32(0, NULL, 0);
    uint32_t left = packed, written = 0;
    /* An empty stored entry is complete without reading. A deflated entry must reach its stream
       end, so one with no packed bytes is reported as damaged. */
    int result = 0, finished = method == 0 && packed == 0;
    while (result == 0 && left > 0) {
        const uint32_t chunk = left < sizeof in ? left : (uint32_t)sizeof in;
        /* The read offset comes from what is left: with packed 100000, the second chunk starts at
           dataStart + 65536. */
        if (readAt(archive, in, chunk, dataStart + (off_t)(packed - left)) != 0) {
            errno = EIO;
            result = -1;
            break;
        }
        left -= chunk;
        if (method == 0) {
            check = crc32(check, in, chunk);
            written += chunk;
            result = writeAll(out, in, chunk);
            finished = left == 0;
            continue;
        }
        z.next_in = in;
        z.avail_in = chunk;
        /* Inflating repeats while the output buffer comes back full, since one input chunk can
           expand past 64 KiB. Z_BUF_ERROR only means no progress was possible with this input, so
           the next chunk is read. */
        do {
            z.next_out = inflated;
            z.avail_out = sizeof inflated;
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                errno = EIO;
                result = -1;
                break;
            }
            const size_t produced = sizeof inflated - z.avail_out;
            check = crc32(check, inflated, (uInt)produced);
            written += (uint32_t)produced;
            if (produced > 0 && writeAll(out, inflated, produced) != 0) {
                result = -1;
                break;
            }
            if (status == Z_STREAM_END) {
                finished = 1;
                break;
            }
        } while (z.avail_out == 0);
    }
    if (method == 8)
        inflateEnd(&z);
    /* The entry is accepted only when its data ended, the written length equals the recorded size
       and the CRC-32 matches; otherwise it is EIO. */
    if (result == 0 && (!finished || written != size || check != crc)) {
        errno = EIO;
        result = -1;
    }
    /* errno is kept across close so the caller sees the first error; a close failure after an
       otherwise good entry is still reported. */
    const int saved = errno;
    if (close(out) != 0 && result == 0)
        result = -1;
    else
        errno = saved;
    return result;
}

/* Unpacks the setup window's files into `folder`. Returns 0, or -1 with
 * the failing name in `failed` and errno set. */
static int unpackRuntime(const char *self, const char *folder, char *failed, size_t failedSize)
{
    /* Until an entry is being handled, failures are reported against the setup file itself. */
    snprintf(failed, failedSize, "%s", self);
    const int fd = open(self, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    /* 22 bytes is the smallest possible end record, so a shorter file cannot hold an archive. */
    if (fstat(fd, &st) != 0 || st.st_size < 22) {
        close(fd);
        errno = EIO;
        return -1;
    }
    /* The end record: at the end, after a comment of at most 65535 bytes. */
    const off_t tailSize = st.st_size < 65557 ? st.st_size : 65557;
    unsigned char *tail = malloc((size_t)tailSize);
    off_t end = -1;
    /* Scans backwards from the last position where a whole end record fits, so the signature
       nearest the end wins. */
    if (tail && readAt(fd, tail, (size_t)tailSize, st.st_size - tailSize) == 0)
        for (off_t i = tailSize - 22; i >= 0 && end < 0; --i)
            if (get32(tail + i) == 0x06054b50)
                end = i;
    if (end < 0) {
        free(tail);
        close(fd);
        errno = EIO;
        return -1;
    }
    /* The entry count, directory size and directory start come from the end record. The start is
       used as an offset from the beginning of the setup file, so the archive's offsets must count
       the program in front of it. */
    const uint16_t count = get16(tail + end + 10);
    const uint32_t centralSize = get32(tail + end + 12);
    const uint32_t centralStart = get32(tail + end + 16);
    free(tail);
    /* At least one byte is allocated, so an empty directory still yields a buffer. */
    unsigned char *central = malloc(centralSize ? centralSize : 1);
    if (!central || (off_t)centralStart + (off_t)centralSize > st.st_size
        || readAt(fd, central, centralSize, centralStart) != 0) {
        free(central);
        close(fd);
        errno = EIO;
        return -1;
    }
    int result = 0;
    size_t at = 0;
    for (uint16_t i = 0; i < count && result == 0; ++i) {
        /* Each central record is 46 fixed bytes followed by its name, extra field and comment. A
           record running past the directory, or one with the wrong signature, stops unpacking as
           damage. */
        if (at + 46 > centralSize || get32(central + at) != 0x02014b50) {
            errno = EIO;
            result = -1;
            break;
        }
        const unsigned char *h = central + at;
        const uint16_t method = get16(h + 10);
        const uint32_t crc = get32(h + 16), packed = get32(h + 20), size = get32(h + 24);
        const uint16_t nameLength = get16(h + 28), extraLength = get16(h + 30), commentLength = get16(h + 32);
        const uint32_t attributes = get32(h + 38), localOffset = get32(h + 42);
        if (at + 46 + nameLength > centralSize) {
            errno = EIO;
            result = -1;
            break;
        }
        char name[PATH_MAX];
        if (nameLength >= sizeof name) {
            errno = EIO;
            result = -1;
            break;
        }
        memcpy(name, h + 46, nameLength);
        name[nameLength] = '\0';
        /* The position advances before any skip, so continue moves on to the next record. */
        at += 46u + nameLength + extraLength + commentLength;
        const char *relative = runtimeName(name);
        if (!relative || !*relative)
            continue;
        if (!isSafeName(relative)) {
            snprintf(failed, failedSize, "%s", name);
            errno = EIO;
            result = -1;
            break;
        }
        char target[PATH_MAX];
        snprintf(failed, failedSize, "%s", name);
        if (snprintf(target, sizeof target, "%s/%s", folder, relative) >= (int)sizeof target) {
            errno = ENAMETOOLONG;
            result = -1;
            break;
        }
        if (makeParents(target) != 0) {
            result = -1;
            break;
        }
        /* A name ending in '/' is a folder, which makeParents already created from the trailing
           slash; mkdir here then normally meets EEXIST. */
        if (name[nameLength - 1] == '/') {
            if (mkdir(target, 0700) != 0 && errno != EEXIST)
                result = -1;
            continue;
        }
        unsigned char local[30];
        if (readAt(fd, local, sizeof local, localOffset) != 0 || get32(local) != 0x04034b50) {
            errno = EIO;
            result = -1;
            break;
        }
        /* The data follows the local header, whose own name and extra lengths at offsets 26 and 28
           are used because they can differ from the central record's. */
        const off_t dataStart = (off_t)localOffset + 30 + get16(local + 26) + get16(local + 28);
        /* The upper 16 bits of the attributes carry the Unix mode: any execute bit yields 0700,
           otherwise 0600. */
        const mode_t mode = (attributes >> 16) & 0111 ? 0700 : 0600;
        result = extractEntry(fd, dataStart, method, packed, size, crc, mode, target);
    }
    free(central);
    const int saved = errno;
    close(fd);
    errno = saved;
    return result;
}

static int removeOne(const char *path, const struct stat *st, int flag, struct FTW *ftw)
{
    (void)st;
    (void)flag;
    (void)ftw;
    /* Errors are ignored so the walk goes on removing the remaining entries. */
    remove(path);
    return 0;
}

static void removeTempFolder(void)
{
    /* FTW_DEPTH visits a folder's contents before the folder, so remove meets each folder already
       emptied. FTW_PHYS removes links themselves instead of following them. */
    if (g_tempFolder[0])
        nftw(g_tempFolder, removeOne, 16, FTW_DEPTH | FTW_PHYS);
    g_tempFolder[0] = '\0';
}

/* A temporary folder on a file system that allows running programs. */
static int makeTempFolder(void)
{
    char home[PATH_MAX] = "";
    if (getenv("HOME"))
        snprintf(home, sizeof home, "%s/.cache", getenv("HOME"));
    /* Tried in this order. A candidate is skipped when it is unset, empty, not writable and
       searchable, or on a noexec file system where the unpacked program could not run. */
    const char *candidates[] = {getenv("TMPDIR"), "/tmp", getenv("XDG_RUNTIME_DIR"), "/var/tmp", home[0] ? home : NULL};
    for (size_t i = 0; i < sizeof candidates / sizeof *candidates; ++i) {
        const char *base = candidates[i];
        struct statvfs fs;
        if (!base || !*base || access(base, W_OK | X_OK) != 0 || statvfs(base, &fs) != 0 || (fs.f_flag & ST_NOEXEC))
            continue;
        snprintf(g_tempFolder, sizeof g_tempFolder, "%s/vestra-setup-XXXXXX", base);
        /* mkdtemp replaces the six X's with a unique name and creates the folder accessible only
           to the user. */
        if (mkdtemp(g_tempFolder))
            return 0;
    }
    g_tempFolder[0] = '\0';
    return -1;
}

static void passOn(int signal)
{
    /* Forwards the signal to the setup window instead of ending here, so the parent keeps waiting
       and still removes the temporary folder. */
    if (g_child > 0)
        kill(g_child, signal);
}

int main(int argc, char *argv[])
{
    char self[PATH_MAX];
    /* One byte is held back for the terminating zero, which readlink does not write. */
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        tell("安装程序无法找到自身的文件（/proc 未挂载？），安装无法进行。");
        return 1;
    }
    self[length] = '\0';

    if (makeTempFolder() != 0) {
        tell("安装程序找不到可以使用的临时文件夹（/tmp 或主文件夹不可写，或不允许运行程序），安装无法进行。");
        return 1;
    }
    char failed[PATH_MAX];
    if (unpackRuntime(self, g_tempFolder, failed, sizeof failed) != 0) {
        /* errno chooses the message: ENOSPC points at the disk, EIO at a damaged setup file, and
           anything else gives the system's text. */
        const int error = errno;
        if (error == ENOSPC)
            tellf("临时文件夹“%s”所在的磁盘空间不足，安装程序无法解压自身的运行文件（%s）。请清理磁盘后重新运行。",
                  g_tempFolder, failed);
        else if (error == EIO)
            tellf("安装程序文件已损坏（%s%s），请重新下载安装程序。", failed, "");
        else
            tellf("安装程序无法解压自身的运行文件“%s”：%s", failed, strerror(error));
        removeTempFolder();
        return 1;
    }

    char program[PATH_MAX];
    if (snprintf(program, sizeof program, "%s/vestra-setup", g_tempFolder) >= (int)sizeof program) {
        tell("临时文件夹的路径太长，安装无法进行。");
        removeTempFolder();
        return 1;
    }
    /* Set before fork so the setup window inherits the path of the file carrying the archive. */
    setenv("VESTRA_SETUP_ARCHIVE", self, 1);
    struct sigaction pass;
    memset(&pass, 0, sizeof pass);
    pass.sa_handler = passOn;
    sigemptyset(&pass.sa_mask);
    /* Installed before fork so the whole wait is covered; exec resets caught signals to their
       defaults in the child. */
    sigaction(SIGTERM, &pass, NULL);
    sigaction(SIGHUP, &pass, NULL);
    sigaction(SIGINT, &pass, NULL);
    sigaction(SIGQUIT, &pass, NULL);

    const pid_t child = fork();
    if (child < 0) {
        tellf("安装程序无法启动安装窗口：%s%s", strerror(errno), "");
        removeTempFolder();
        return 1;
    }
    if (child == 0) {
        argv[0] = program;
        /* Passes the same arguments, with argv[0] naming the unpacked program. execv returns only
           on failure; the child then reports it and exits with 127. */
        execv(program, argv);
        tellf("安装程序无法启动安装窗口“%s”：%s", program, strerror(errno));
        _exit(127);
    }
    g_child = child;
    (void)argc;
    int status = 0;
    /* A forwarded signal interrupts waitpid with EINTR, so the wait repeats until the child's
       status arrives. */
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    removeTempFolder();
    /* A normal exit passes the setup window's code on; death by a signal gives 128 plus the signal
       number, as shells report it. */
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
