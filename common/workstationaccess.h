#pragma once
#include <QList>
#include <QString>

namespace vestra {

// What the server's computer must allow before another computer of the shop
// can reach its PostgreSQL server: a server listening beyond this computer,
// and a pg_hba.conf line that admits the shop's role from the shop's network
// with a SCRAM password.

// An IPv4 address of this computer on a network, with its prefix length.
struct NetworkAddress {
    QString address;
    int prefixLength = 0;
};

// The computer's IPv4 addresses that other computers can reach (interfaces
// up, loopback left out), in the system's order.
QList<NetworkAddress> localNetworkAddresses();

// The network an address lies in, written "a.b.c.d/n" ("192.168.1.23", 24
// -> "192.168.1.0/24"); empty for an address that is no IPv4 address or a
// prefix outside 1..32.
QString networkOf(const QString &address, int prefixLength);

// True when a host of a connection string reaches only this computer
// ("localhost", 127.x, "::1", a socket folder, empty).
bool isLocalOnlyHost(const QString &host);

// True when the server's listen_addresses admits other computers.
bool listensOnNetwork(const QString &listenAddresses);

struct ServerAccessAdvice {
    QString listenSetting; // the postgresql.conf setting
    QString hbaLine;       // the pg_hba.conf line
    QString commands;      // shell commands that make both changes and restart the server
};

// The changes for a shop database and role reached from a network ("a.b.c.d/n").
ServerAccessAdvice serverAccessAdvice(const QString &database, const QString &role, const QString &network);

} // namespace vestra
