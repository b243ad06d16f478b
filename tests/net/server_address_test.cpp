// The address typed on the multiplayer screen: trimming, the host and port,
// the port's own rules and the numeric resolution that never looks a name up.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "net/client_connection.h"

namespace quarrow {
namespace {

TEST(ServerAddress, HostAndPort) {
    struct Case {
        std::string_view typed;
        ServerAddress expected;
    };
    const std::vector<Case> cases = {
        {"  10.0.0.5  ", {"10.0.0.5", 25565}},
        {"10.0.0.5:", {"10.0.0.5", 25565}},
        {"10.0.0.5:25570", {"10.0.0.5", 25570}},
        {"10.0.0.5:99999", {"10.0.0.5", 25565}},
        {"10.0.0.5:abc", {"10.0.0.5", 25565}},
        {"[::1]:25570", {"::1", 25570}},
        {"[::1]", {"::1", 25565}},
        {"[::1] x", {"::1", 25565}},
        {"::1", {"::1", 25565}},
        {"fe80::1:25570", {"fe80::1:25570", 25565}},
        {"localhost", {"localhost", 25565}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitServerAddress(trimSpaces(c.typed)), c.expected) << c.typed;
}

// One leading sign and an underscore between digits are accepted, an underscore at either end is
// not. "-0" is the valid port 0, while "-1" falls below the range and falls back to 25565, as
// 65536 does above it.
TEST(ServerAddress, PortRules) {
    struct Case {
        std::string_view text;
        uint16_t port;
    };
    const std::vector<Case> cases = {{"", 25565},      {" 80 ", 80},     {"+80", 80},    {"8_0", 80},   {"_80", 25565},
                                     {"80_", 25565},   {"-0", 0},        {"-00", 0},     {"-1", 25565}, {"0", 0},
                                     {"65535", 65535}, {"65536", 25565}, {"8 0", 25565}, {"+", 25565},  {"-", 25565}};
    for (const Case& c : cases) EXPECT_EQ(parseServerPort(c.text), c.port) << c.text;
}

TEST(ServerAddress, OnlyNumbersResolve) {
    struct Case {
        std::string host;
        std::optional<Error> error; // none: resolves
        int family;
    };
    // A leading zero or a missing part makes an IPv4 text fail, and an overlong scope after the
    // percent sign has an error of its own.
    const std::vector<Case> cases = {
        {"10.0.0.5", {}, AF_INET},
        {"255.255.255.255", {}, AF_INET},
        {"256.0.0.1", Error::ParseFailed, 0},
        {"01.2.3.4", Error::ParseFailed, 0},
        {"1.2.3", Error::ParseFailed, 0},
        {"::1", {}, AF_INET6},
        {"fe80::1%1", {}, AF_INET6},
        {"fe80::1%" + std::string(30, 'x'), Error::NameTooLong, 0},
        {"localhost", Error::ParseFailed, 0},
        {"", Error::ParseFailed, 0},
    };
    for (const Case& c : cases) {
        auto r = resolveNumericHost(c.host, 25570);
        if (c.error) {
            ASSERT_FALSE(r.has_value()) << c.host;
            EXPECT_EQ(r.error(), *c.error) << c.host;
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.host;
        EXPECT_EQ(r->storage.ss_family, c.family) << c.host;
        // Each family keeps its port in its own struct, in network byte order, hence the ntohs
        // below.
        const uint16_t port = c.family == AF_INET ? reinterpret_cast<const sockaddr_in&>(r->storage).sin_port
                                                  : reinterpret_cast<const sockaddr_in6&>(r->storage).sin6_port;
        EXPECT_EQ(ntohs(port), 25570) << c.host;
    }
}

} // namespace
} // namespace quarrow
