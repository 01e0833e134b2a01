// Delivering one message to each of its recipients: one packet appended to
// P28.NET in the gateway's network directory, a delivery line on standard
// output and, with logging on, in DRELL.LOG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/gateway_config.h"
#include "common/packet.h"
#include "common/packet_file.h"
#include "platform/append_file.h"
#include "platform/binary_file.h"
#include "platform/dos_name.h"
#include "sarvel/message.h"

namespace sarvel {

// What the delivery of one recipient works on.
struct DeliveryState {
  explicit DeliveryState(dos::NameResolver& resolver) : names(resolver) {}

  dos::NameResolver& names;  // resolves every name; its calls reach the disk
  std::string path;          // program directory
  std::uint16_t logging = 0;
  // Started by a mail transport (-d): the delivery lines go out without
  // their time stamp lines, and a delivery that DRELL.LOG cannot take
  // stays delivered (the transport would otherwise append it again).
  bool envelope = false;
  drell::gateway_rec gateway;            // kept from one recipient to the next
  std::string username;                  // recipient; the user part once delivered
  drell::PacketFileMemory packet_files;  // what this run checked of them
};

// What a recipient's text (after the alias) addresses.
struct LocalAddress {
  std::string host;           // the text after the first '@', which chooses the gateway
  std::string username;       // the user part: up to the first '@', and up to the
                              // first '-'; dots made blanks when it is no number
  std::uint16_t usernum = 0;  // the number before the '-', or 1 for a reserved
                              // name (ROOT, SYSADMIN, NEWS, POSTMASTER); 0: by name
  std::uint16_t nodenum = 0;  // the number after the '-'; 0: the gateway's tambnode
};

// The address rules on their own: "12-34@host" is user 12 on node 34,
// "john-5@host" is JOHN on node 5, "john.smith@host" is JOHN SMITH, a
// reserved name is user 1.  Numbers are read as atol reads them.
LocalAddress parse_address(std::string_view recipient);

// The deliveries of one message whose packets went to one packet file and
// are not reported yet.  The file stays open under its lock until they are
// on disk, with one flush for all of them, and their delivery lines are
// out: a packet whose line can no longer be reported is taken out again,
// so that a run that stops leaves the packets before the failure whole and
// reported, and none after it.
struct DeliveryBatch {
  std::string name;                       // the packet file, as built
  std::unique_ptr<dos::AppendFile> file;  // open and locked; nullptr: no batch
  struct Delivery {
    std::string stamp;  // the time stamp line, without its line end
    std::string line;   // the delivery line, without its line end
    std::int64_t at;    // where its packet starts in the file
  };
  std::vector<Delivery> deliveries;
};

// Delivers the recipient in `st.username`: alias, gateway, user number and
// node or name, and one packet appended, to the batch when it goes to the
// batch's packet file (the batch is reported first when it goes elsewhere).
// Returns the header of the packet written.  Stops the program
// (FatalError) when the packet file cannot be opened or written; the
// packet is then cut back out of its file.
drell::tambheader write_local(DeliveryState& st, const Message& msg, dos::BinaryFile& tmp,
                              DeliveryBatch& batch);

// Flushes the batch's packet file to disk, prints each delivery line
// (after its time stamp line, unless `st.envelope`) and, with logging on,
// appends both to DRELL.LOG, then closes the file.  Stops the program when
// the file cannot be flushed (nothing of the batch stays) or, without
// `st.envelope`, a line cannot be logged (the packets after it are taken
// out); with it, says "Could not log the delivery to %s." and goes on.
void report(DeliveryState& st, DeliveryBatch& batch);

// The delivery line for the packet with header `paktheadr` written to
// `username` through the gateway of `domain`, without its line end.
std::string delivery_text(const drell::tambheader& paktheadr, std::string_view username,
                          std::string_view domain, const Message& msg);

// Delivers to every recipient in order: the packets of consecutive
// recipients on one packet file are flushed once, before their lines.
void deliver_all(DeliveryState& st, const Message& msg, dos::BinaryFile& tmp);

}  // namespace sarvel
