/*
 * Checks, from tables of bytes, the DoIP rules that need no live peer. Packets are split into
 * header and payload, and the payload then goes to the parser for its type; builders are checked
 * against literal bytes and by parsing their output again. classifyUDSReply decides from the UDS
 * bytes alone, and judgeDoIPReply puts message types and addresses in front of that decision. The
 * remaining tests cover where discovery sends its requests and which answers it takes. The last
 * one touches process-wide state and has to leave it empty.
 */
#include "link/doip_messages.h"

#include <gtest/gtest.h>

#include "link/tests/test_values.h"

#include "common/hex.h"
#include "link/doip_discovery.h"

namespace twk {
namespace {

using testing::bytes;

// A header is 8 bytes: version, its bitwise inverse (02 gives FD, 03 gives FC), a two-byte type
// and a four-byte length, high byte first. The length must stay within the cap of 0x01000000 and
// be covered by the bytes that follow: a length of 3 with only 0E 00 behind it is refused, while a
// length of 2 followed by four bytes yields the first two.
TEST(DoIPPacket, ParsesDatagramsOrSaysWhy) {
  struct Case {
    std::string datagram;
    std::string error;  // empty: accepted
    uint16_t type = 0;
    std::string payload;
  } cases[] = {
      {"02 FD 00 01 00 00 00", "DoIP: pakiet krótszy niż nagłówek"},
      // The inverse version is looked at before the length.
      {"02 FE 00 01 FF FF FF FF", "DoIP: nieprawidłowa odwrotność wersji protokołu"},
      {"02 FD 00 04 01 00 00 01", "DoIP: nieprawidłowa długość payloadu 16777217"},
      {"02 FD 00 04 01 00 00 00", "DoIP: nieprawidłowa długość payloadu 16777216"},  // passes the cap, bytes missing
      {"02 FD 80 01 00 00 00 03 0E 00", "DoIP: nieprawidłowa długość payloadu 3"},
      {"02 FD 00 01 00 00 00 00", "", 0x0001, ""},
      {"03 FC 80 02 00 00 00 02 AA BB CC DD", "", 0x8002, "AA BB"},  // extra bytes ignored
      {"FF 00 12 34 00 00 00 01 7F", "", 0x1234, "7F"},
  };
  for (const Case& c : cases) {
    auto [m, err] = parseDoIPPacket(bytes(c.datagram.c_str()));
    EXPECT_EQ(err.text(), c.error) << c.datagram;
    if (c.error.empty()) {
      EXPECT_EQ(m.payloadType, c.type) << c.datagram;
      EXPECT_EQ(hexBytes(m.payload), c.payload) << c.datagram;
    }
  }
}

TEST(DoIPPacket, TheLengthCapItselfIsAllowed) {
  // The table above refuses this same header because its payload is missing. Here all 16777216
  // bytes are present, so the error there came from the missing bytes and not from the cap.
  std::vector<uint8_t> big(kDoIPHeaderSize + kDoIPMaxPayload, 0);
  const auto header = bytes("02 FD 80 01 01 00 00 00");
  std::copy(header.begin(), header.end(), big.begin());
  auto [m, err] = parseDoIPPacket(big);
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(m.payload.size(), kDoIPMaxPayload);
}

// On a stream the payload has not been read yet, so the length is checked against the cap alone
// and 0x1000000 passes with no bytes behind it. A short header and a wrong inverse give the same
// error.
TEST(DoIPPacket, StreamHeaders) {
  struct Case {
    const char* header;
    std::string error;
    uint32_t length = 0;
  } cases[] = {
      {"02 FD 80 01 00 00 00 06", "", 6},
      {"02 FD 80 01 01 00 00 00", "", 0x1000000},
      {"02 FD 80 01 01 00 00 01", "DoIP: nieprawidłowa długość 16777217"},
      {"02 FC 80 01 00 00 00 06", "DoIP: uszkodzony nagłówek"},
      {"02 FD 80 01", "DoIP: uszkodzony nagłówek"},
  };
  for (const Case& c : cases) {
    auto [h, err] = parseDoIPStreamHeader(bytes(c.header));
    EXPECT_EQ(err.text(), c.error) << c.header;
    if (c.error.empty()) {
      EXPECT_EQ(h.payloadLength, c.length) << c.header;
    }
  }
}

// Lengths count what follows the 8-byte header: a diagnostic message with two addresses and four
// data bytes has 2 + 2 + 4 = 8, an acknowledgement with its code has 2 + 2 + 1 = 5. The sender's
// address comes first, except in the routing activation response, which starts with the tester's.
TEST(DoIPPacket, MessagesAsWritten) {
  const uint8_t request[] = {0x31, 0x01, 0xFF, 0x00};
  struct Case {
    std::vector<uint8_t> message;
    std::string hex;
  } cases[] = {
      {doIPVehicleIdentificationRequest(), "02 FD 00 01 00 00 00 00"},
      {doIPRoutingActivationRequest(0x02, 0x0E00), "02 FD 00 05 00 00 00 07 0E 00 00 00 00 00 00"},
      // The request carries the version of the vehicle's identification response.
      {doIPRoutingActivationRequest(0x03, 0x0E80), "03 FC 00 05 00 00 00 07 0E 80 00 00 00 00 00"},
      {doIPDiagnosticMessage(0x0E00, 0x1001, request), "02 FD 80 01 00 00 00 08 0E 00 10 01 31 01 FF 00"},
      {doIPDiagnosticAck(0x1001, 0x0E00, 0), "02 FD 80 02 00 00 00 05 10 01 0E 00 00"},
      {doIPDiagnosticNack(0x1001, 0x0E00, 0x03), "02 FD 80 03 00 00 00 05 10 01 0E 00 03"},
      {doIPRoutingActivationResponse(0x0E00, 0x1001, 0x10), "02 FD 00 06 00 00 00 09 0E 00 10 01 10 00 00 00 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(hexBytes(c.message), c.hex);
}

TEST(DoIPPacket, RoundTrips) {
  const auto vin = doIPVehicleIdentificationResponse("5YJ3E7EB2KF000001", 0x1001, 0x02);
  auto [m, err] = parseDoIPPacket(vin);
  ASSERT_FALSE(err);
  EXPECT_EQ(m.payloadType, kDoIPVehicleIdentificationResponse);
  // The payload holds neither the version nor the IP; the caller passes them on from the header
  // and the sender's address.
  auto [v, verr] = parseDoIPVehicleResponse(m.version, m.payload, "127.0.0.2");
  ASSERT_FALSE(verr);
  EXPECT_EQ(v.VIN, "5YJ3E7EB2KF000001");
  EXPECT_EQ(v.LogicalAddress, 0x1001);
  EXPECT_EQ(v.ProtocolVersion, 0x02);
  EXPECT_EQ(v.IP, "127.0.0.2");

  const uint8_t data[] = {0x22, 0xF1, 0x90};
  auto [d, derr] = parseDoIPPacket(doIPDiagnosticMessage(0x0E00, 0x1001, data));
  ASSERT_FALSE(derr);
  auto [diag, gerr] = parseDoIPDiagnosticMessage(d.payload);
  ASSERT_FALSE(gerr);
  EXPECT_EQ(diag.source, 0x0E00);
  EXPECT_EQ(diag.target, 0x1001);
  EXPECT_EQ(hexBytes(diag.userData), "22 F1 90");

  auto [r, rerr] = parseDoIPPacket(doIPRoutingActivationRequest(0x02, 0x0E80));
  ASSERT_FALSE(rerr);
  EXPECT_EQ(parseDoIPRoutingActivationRequest(r.payload).value, 0x0E80);
}

// The VIN takes 17 bytes and the logical address the next two, so 18 bytes are too few and
// anything after the 19th is ignored. Zeros and spaces that pad the VIN are cut off, also when
// mixed.
TEST(DoIPVehicleResponse, VINAndAddress) {
  struct Case {
    std::string payload;
    std::string error;
    std::string vin;
  } cases[] = {
      {"35 59 4A 33 45 37 45 42 32 4B 46 30 30 30 30 30 31 10", "DoIP: odpowiedź identyfikacyjna jest za krótka"},
      {"35 59 4A 33 45 37 45 42 32 4B 46 30 30 30 30 30 31 10 01", "", "5YJ3E7EB2KF000001"},
      {"35 59 4A 33 00 00 00 00 00 00 00 00 00 00 00 00 00 10 01 00 00", "", "5YJ3"},
      {"35 59 4A 33 20 20 00 20 00 00 00 00 00 00 00 00 00 10 01", "", "5YJ3"},
  };
  for (const Case& c : cases) {
    auto [v, err] = parseDoIPVehicleResponse(2, bytes(c.payload.c_str()), "10.0.0.1");
    EXPECT_EQ(err.text(), c.error) << c.payload;
    if (c.error.empty()) {
      EXPECT_EQ(v.VIN, c.vin);
      EXPECT_EQ(v.LogicalAddress, 0x1001);
    }
  }
}

// The code is the fifth payload byte: 0x10 accepts, and the four bytes after it may be absent.
// Unlike the wait for a UDS reply, nothing is skipped here, so another message type or a missing
// code fails the activation at once.
TEST(DoIPRoutingActivation, FirstReplyDecides) {
  struct Case {
    uint16_t type;
    std::string payload;
    std::string error;
  } cases[] = {
      {0x0006, "0E 00 10 01 10 00 00 00 00", ""},
      {0x0006, "0E 00 10 01 10", ""},
      {0x0006, "0E 00 10 01 11 00 00 00 00", "DoIP: routing activation odrzucone, kod 0x11"},
      {0x0006, "0E 00 10 01", "DoIP: nieoczekiwana odpowiedź routing activation 0x0006"},
      {0x0000, "02", "DoIP: nieoczekiwana odpowiedź routing activation 0x0000"},
      {0x8001, "10 01 0E 00 50 01", "DoIP: nieoczekiwana odpowiedź routing activation 0x8001"},
  };
  for (const Case& c : cases) {
    const doIPMessage m{2, c.type, bytes(c.payload.c_str())};
    EXPECT_EQ(doIPRoutingActivationResult(m).text(), c.error) << c.payload;
  }
}

// A positive reply starts with the service plus 0x40: 0x31 gives 71, 0x85 gives C5. For 0xC5 the
// sum is 0x105, and cutting it to a byte would wrongly accept 05. A negative reply is 7F, the
// service and a code; code 78 means the final reply is still to come. 7F 31 without a code counts
// as final, whereas 7F alone names no service and is unrelated.
TEST(UDSReplyMatcher, CountsOnlyRepliesToTheService) {
  struct Case {
    uint8_t service;
    std::string reply;
    udsReplyKind kind;
  } cases[] = {
      {0x31, "71 01 FF 00", udsReplyKind::Final},
      {0x31, "7F 31 22", udsReplyKind::Final},
      {0x31, "7F 31", udsReplyKind::Final},
      {0x31, "7F 31 78", udsReplyKind::Pending},
      {0x31, "7F 22 78", udsReplyKind::Unrelated},  // pending for another service
      {0x31, "7F 22 31", udsReplyKind::Unrelated},
      {0x31, "62 F1 90", udsReplyKind::Unrelated},  // a late reply to a 0x22 request
      {0x31, "31 01", udsReplyKind::Unrelated},     // an echo of the request
      {0x31, "7F", udsReplyKind::Unrelated},
      {0x31, "", udsReplyKind::Unrelated},
      {0x14, "54", udsReplyKind::Final},
      {0x85, "C5 01", udsReplyKind::Final},
      {0xC5, "05", udsReplyKind::Unrelated},  // no positive reply byte above 0xFF
      {0xC5, "7F C5 11", udsReplyKind::Final},
  };
  for (const Case& c : cases) {
    // Without the cast the service would be printed as a character.
    EXPECT_EQ(classifyUDSReply(c.service, bytes(c.reply.c_str())), c.kind)
        << std::hex << int(c.service) << " / " << c.reply;
  }
}

TEST(UDSReplyMatcher, StreamMessagesWhileARequestWaits) {
  using K = doIPReplyStep::Kind;
  struct Case {
    uint16_t type;
    std::string payload;
    K kind;
    std::string result;  // the reply, or the error
  } cases[] = {
      {0x8001, "10 01 0E 00 71 01 FF 00", K::Reply, "71 01 FF 00"},
      {0x8001, "10 01 0E 00 7F 31 22", K::Reply, "7F 31 22"},
      {0x8001, "10 01 0E 00 7F 31 78", K::Skip, ""},
      {0x8001, "10 02 0E 00 71 01 FF 00", K::Skip, ""},  // another ECU
      {0x8001, "10 01 0E 01 71 01 FF 00", K::Skip, ""},  // another tester
      {0x8001, "10 01 0E 00 62 F1 90", K::Skip, ""},     // another service
      {0x8001, "10 01 0E 00", K::Skip, ""},              // no user data: not a reply
      {0x8001, "10 01 0E", K::Skip, ""},
      {0x8002, "10 01 0E 00 00", K::Skip, ""},
      {0x0007, "", K::Skip, ""},  // alive check: never answered
      {0x0000, "02", K::Skip, ""},
      {0x8003, "10 01 0E 00 03", K::Failed, "DoIP diagnostic NACK 0x03"},
      {0x8003, "10 02 0E 00 06", K::Failed, "DoIP diagnostic NACK 0x06"},  // addresses not compared
      {0x8003, "10 01 0E 00", K::Failed, "DoIP diagnostic NACK 0xFF"},
  };
  for (const Case& c : cases) {
    const doIPMessage m{2, c.type, bytes(c.payload.c_str())};
    // The tester comes first in these arguments but second in the payload, since the ECU is the
    // sender there: 10 01 0E 00 matches tester 0x0E00 and target 0x1001. A NACK ends the wait
    // whatever its addresses are, and 0xFF stands in for a missing code.
    const doIPReplyStep step = judgeDoIPReply(m, 0x0E00, 0x1001, 0x31);
    EXPECT_EQ(step.kind, c.kind) << c.payload;
    if (c.kind == K::Reply) {
      EXPECT_EQ(hexBytes(step.reply), c.result) << c.payload;
    }
    if (c.kind == K::Failed) {
      EXPECT_EQ(step.error.text(), c.result) << c.payload;
    }
  }
}

platform::IPv4InterfaceAddress iface(std::array<uint8_t, 4> a, std::array<uint8_t, 4> m, bool up = true,
                                     bool loopback = false) {
  platform::IPv4InterfaceAddress x;
  std::copy(a.begin(), a.end(), x.address);
  std::copy(m.begin(), m.end(), x.mask);
  x.up = up;
  x.loopback = loopback;
  return x;
}

TEST(InterfaceBroadcasts, LimitedThenEachNetworkOnce) {
  struct Case {
    std::vector<platform::IPv4InterfaceAddress> addresses;
    std::vector<std::string> broadcasts;
  } cases[] = {
      {{}, {"255.255.255.255"}},
      {{iface({192, 168, 1, 20}, {255, 255, 255, 0})}, {"255.255.255.255", "192.168.1.255"}},
      {{iface({192, 168, 1, 20}, {255, 255, 255, 0}), iface({192, 168, 1, 21}, {255, 255, 255, 0})},
       {"255.255.255.255", "192.168.1.255"}},
      {{iface({127, 0, 0, 1}, {255, 0, 0, 0}, true, true), iface({10, 1, 2, 3}, {255, 255, 0, 0}, false)},
       {"255.255.255.255"}},
      {{iface({10, 1, 2, 3}, {255, 255, 0, 0}), iface({172, 16, 5, 9}, {255, 255, 255, 252})},
       {"255.255.255.255", "10.1.255.255", "172.16.5.11"}},
  };
  for (const Case& c : cases) EXPECT_EQ(broadcastsOf(c.addresses), c.broadcasts);
}

TEST(DoIPDiscoveryAnswer, OnlyIdentificationResponsesFromTheDoIPPort) {
  const auto good = doIPVehicleIdentificationResponse("5YJ3E7EB2KF000001", 0x1001);
  struct Case {
    std::vector<uint8_t> datagram;
    uint16_t port;
    bool accepted;
  } cases[] = {
      {good, 13400, true},
      {good, 13401, false},
      {std::vector<uint8_t>(good.begin(), good.begin() + 7), 13400, false},
      {doIPPacket(2, kDoIPVehicleIdentificationResponse, bytes("35 59 4A 33 45 37 45 42 32 4B 46 30 30 30 30 30 31 10")),
       13400, false},
      {doIPVehicleIdentificationRequest(), 13400, false},
  };
  for (const Case& c : cases) {
    // The last argument lists the source ports to take answers from, so an intact response from
    // 13401 is still refused.
    auto [v, err] = doIPAnsweringEntity(c.datagram, "127.0.0.2", c.port, {13400});
    EXPECT_EQ(!err, c.accepted) << hexBytes(c.datagram) << " " << err.text();
    if (!err) {
      EXPECT_EQ(v.Port, 13400);
    }
  }
}

TEST(DoIPNetworkForTests, RefusesAnythingButLoopback) {
  const std::vector<doIPTestEntity> refused[] = {
      {{"127.0.0.1", 40000}, {"192.168.1.255", 40000}},
      {{"255.255.255.255", 13400}},
      {{"127.0.0.1", 0}},
      {{"localhost", 40000}},
  };
  for (const auto& r : refused) EXPECT_TRUE(setDoIPNetworkForTests(r)) << r[0].address;
  EXPECT_FALSE(setDoIPNetworkForTests({{"127.0.0.1", 40000}, {"127.1.2.3", 40001}}));
  // This must come last: it removes the two endpoints just accepted, so later tests in the process
  // do not inherit them.
  EXPECT_FALSE(setDoIPNetworkForTests({}));
}

}  // namespace
}  // namespace twk
