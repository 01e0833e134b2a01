// Delivering one message to each of its recipients: one packet appended to
// P28.NET in the gateway's network directory, a delivery line on standard
// output and, with logging on, in DRELL.LOG.
#pragma once

#include <cstdint>
#include <string>

#include "common/gateway_config.h"
#include "common/packet.h"
#include "common/packet_file.h"
#include "platform/binary_file.h"
#include "sarvel/message.h"

namespace sarvel {

// What the delivery of one recipient works on.
struct delivery_state {
  std::string path;            // program directory
  std::uint16_t logging = 0;
  drell::gateway_rec gateway;  // kept from one recipient to the next
  drell::tambheader paktheadr; // header of the packet last written
  std::string username;        // recipient; the user part once delivered
  drell::packet_file_memory packet_files;  // what this run checked of them
};

// Delivers the recipient in `st.username`: alias, gateway, user number and
// node or name, and one packet appended.  Stops the program (fatal_error)
// when the packet file cannot be opened or written.
void write_local(delivery_state& st, const message& msg, dos::BinaryFile& tmp);

// The delivery line for the packet just written, without its line end.
std::string delivery_text(const delivery_state& st, const message& msg, const std::string& stamp);

// Delivers to every recipient in order.
void deliver_all(delivery_state& st, const message& msg, dos::BinaryFile& tmp);

}  // namespace sarvel
