/*
 * Works out how this computer sits on its IPv4 networks and what the PostgreSQL server needs so
 * other computers can connect. Interface addresses from getifaddrs are put in host byte order and
 * become dotted text with prefix lengths. networkOf and serverAccessAdvice turn these into a
 * network and a pg_hba.conf line. The host checks read a connection string or listen_addresses to
 * tell whether only this computer is reached.
 */
#include "workstationaccess.h"
#include <QStringList>
#include <optional>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vestra {

namespace {

int prefixOfMask(quint32 mask)
{
    int bits = 0;
    while (mask & 0x80000000u) {
        ++bits;
        mask <<= 1;
    }
    return bits;
}

std::optional<quint32> ipv4(const QString &text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    // The address is put in host byte order, so shifts read the first octet from the top bits.
    return ntohl(address.s_addr);
}

QString ipv4Text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(address & 0xFF);
}

// Single quotes for a shell word.
QString shellQuoted(const QString &text)
{
    // An embedded quote closes the word, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// A name in pg_hba.conf: quoted when it is not a plain lower-case word.
QString hbaName(const QString &name)
{
    for (const QChar c : name) {
        // The ASCII test is needed because isLower also accepts non-ASCII lower-case letters. A
        // name such as "Shop", or one with a hyphen, comes back double-quoted.
        if (!(c.isLower() || c.isDigit() || c == QLatin1Char('_')) || c.unicode() > 127)
            return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    return name;
}

} // namespace

QList<NetworkAddress> localNetworkAddresses()
{
    QList<NetworkAddress> result;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        const auto *mask = reinterpret_cast<const sockaddr_in *>(entry->ifa_netmask);
        result.append({ipv4Text(ntohl(address->sin_addr.s_addr)),
                       prefixOfMask(ntohl(mask->sin_addr.s_addr))});
    }
    freeifaddrs(list);
    return result;
}

QString networkOf(const QString &address, int prefixLength)
{
    const std::optional<quint32> host = ipv4(address.trimmed());
    if (prefixLength < 1 || prefixLength > 32 || !host)
        return {};
    const quint32 mask = prefixLength == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength);
    return ipv4Text(*host & mask) + QLatin1Char('/') + QString::number(prefixLength);
}

bool isLocalOnlyHost(const QString &host)
{
    const QString h = host.trimmed().toLower();
    // A leading slash names a Unix socket folder, which only local clients can use.
    if (h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String(".") || h.startsWith(QLatin1Char('/')))
        return true;
    if (h == QLatin1String("::1"))
        return true;
    const std::optional<quint32> address = ipv4(h);
    return address && (*address >> 24) == 127;
}

bool listensOnNetwork(const QString &listenAddresses)
{
    // One entry reaching beyond this computer is enough; an empty setting gives false.
    for (const QString &part : listenAddresses.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString a = part.trimmed();
        if (a == QLatin1String("*") || a == QLatin1String("0.0.0.0") || a == QLatin1String("::"))
            return true;
        if (!a.isEmpty() && !isLocalOnlyHost(a))
            return true;
    }
    return false;
}

ServerAccessAdvice serverAccessAdvice(const QString &database, const QString &role, const QString &network)
{
    ServerAccessAdvice advice;
    advice.listenSetting = QStringLiteral("listen_addresses = '*'");
    advice.hbaLine = QStringLiteral("host %1 %2 %3 scram-sha-256")
                         .arg(hbaName(database), hbaName(role), network);
    // ALTER SYSTEM keeps the setting in postgresql.auto.conf, whichever
    // version and folder the server has; the server names its own pg_hba.conf.
    QStringList lines;
    lines << QStringLiteral("sudo -u postgres psql -c \"ALTER SYSTEM SET listen_addresses = '*'\"");
    // Asks the running server for its own pg_hba.conf path and keeps it in the shell variable the
    // tee line appends to.
    lines << QStringLiteral("hba=$(sudo -u postgres psql -tAc 'show hba_file')");
    lines << QStringLiteral("echo %1 | sudo tee -a \"$hba\"").arg(shellQuoted(advice.hbaLine));
    // The restart is needed because listen_addresses takes effect only when the server starts.
    lines << QStringLiteral("sudo systemctl restart postgresql");
    advice.commands = lines.join(QLatin1Char('\n'));
    return advice;
}

} // namespace vestra
