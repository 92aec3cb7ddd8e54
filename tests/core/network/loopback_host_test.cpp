#include "core/network/loopback_host.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestrevan {
void PrintTo(HostScope scope, std::ostream *out)
{
    switch (scope) {
    case HostScope::Public: *out << "Public"; return;
    case HostScope::Loopback: *out << "Loopback"; return;
    case HostScope::Private: *out << "Private"; return;
    }
}
} // namespace kestrevan

using namespace kestrevan;

TEST(HostScope, PlacesEverySpellingOfALocalAddress)
{
    struct Row {
        const char *host;
        HostScope scope;
    };
    const Row rows[] = {
        {"127.0.0.1", HostScope::Loopback},
        {"127.255.255.254", HostScope::Loopback},
        {"2130706433", HostScope::Loopback}, // 127.0.0.1 as one number
        {"0x7f.1", HostScope::Loopback},
        {"localhost", HostScope::Loopback},
        {"LocalHost.", HostScope::Loopback},
        {"api.localhost", HostScope::Loopback},
        {"::1", HostScope::Loopback},
        {"[::1]", HostScope::Loopback},
        {"0:0:0:0:0:0:0:1", HostScope::Loopback},
        {"::ffff:127.0.0.1", HostScope::Loopback},
        {"[::ffff:7f00:2]", HostScope::Loopback},

        {"10.0.0.0", HostScope::Private},
        {"10.255.255.255", HostScope::Private},
        {"172.16.0.0", HostScope::Private},
        {"172.31.255.255", HostScope::Private},
        {"192.168.0.1", HostScope::Private},
        {"169.254.169.254", HostScope::Private},
        {"0.0.0.0", HostScope::Private}, // reaches this machine's listeners
        {"::", HostScope::Private},
        {"fc00::1", HostScope::Private},
        {"fdff:ffff::1", HostScope::Private},
        {"fe80::1", HostScope::Private},
        {"febf::1", HostScope::Private},
        {"fe80::1%eth0", HostScope::Private},
        {"::ffff:10.1.2.3", HostScope::Private},
        {"[::ffff:169.254.169.254]", HostScope::Private},

        {"9.255.255.255", HostScope::Public},
        {"11.0.0.0", HostScope::Public},
        {"172.15.255.255", HostScope::Public},
        {"172.32.0.0", HostScope::Public},
        {"192.169.0.1", HostScope::Public},
        {"169.255.0.1", HostScope::Public},
        {"128.0.0.1", HostScope::Public},
        {"8.8.8.8", HostScope::Public},
        {"fbff::1", HostScope::Public},
        {"fec0::1", HostScope::Public},
        {"2001:db8::1", HostScope::Public},
        {"::ffff:8.8.8.8", HostScope::Public},
        {"avatars.example.com", HostScope::Public},
        {"localhost.example.com", HostScope::Public},
        {"mylocalhost", HostScope::Public},
        {"", HostScope::Public},
    };
    for (const Row &r : rows)
        EXPECT_EQ(hostScope(QString::fromLatin1(r.host)), r.scope) << r.host;
}
