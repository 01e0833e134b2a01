#include "sarvel/delivery.h"

#include <new>

#include "common/fatal.h"
#include "common/format.h"
#include "common/packet_file.h"
#include "common/text.h"
#include "platform/append_file.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text_reader.h"
#include "sarvel/alias.h"

namespace sarvel {
namespace {

bool reserved_name(std::string_view user) {
  return ascii::iequal(user, "ROOT") || ascii::iequal(user, "SYSADMIN") || ascii::iequal(user, "NEWS") ||
         ascii::iequal(user, "POSTMASTER");
}

void append_log(const std::string& path, const std::string& logmsg) {
  std::string name = path + "DRELL.LOG";
  auto log = dos::AppendFile::open(name);
  if (!log) drell::fail(drell::format("Could not open %s, exiting\n", name.c_str()));
  if (!log->write(dos::to_dos_text(logmsg)) || !log->commit(false)) {
    drell::fail(drell::format("Could not write to %s, exiting.\n", name.c_str()));
  }
}

}  // namespace

void write_local(delivery_state& st, const message& msg, dos::BinaryFile& tmp) {
  std::string alias = get_alias(st.path, st.username);
  if (!alias.empty()) st.username = alias;

  std::string::size_type at = st.username.find('@');
  std::string host = at == std::string::npos ? std::string() : st.username.substr(at + 1);
  drell::get_gateway(st.path, host, st.gateway);
  if (st.gateway.netdir.empty()) {
    drell::fail(drell::format("No network directory for %s in TAMB.INI, exiting.\n", st.username.c_str()));
  }
  if (at != std::string::npos) st.username.resize(at);

  std::uint16_t usernum = 0;
  std::uint16_t nodenum = 0;
  if (std::string::size_type dash = st.username.find('-'); dash != std::string::npos) {
    nodenum = drell::atol16(std::string_view(st.username).substr(dash + 1));
    st.username.resize(dash);
    usernum = drell::atol16(st.username);
  }
  if (usernum == 0) {
    for (char& c : st.username) {
      if (c == '.') c = ' ';
    }
    if (reserved_name(st.username)) usernum = 1;
  }

  std::string ss = st.gateway.netdir + "P28.NET";
  auto local = drell::open_packet_file(ss, st.packet_files);
  if (!local) drell::fail(drell::format("Could not open %s for writing.\n", ss.c_str()));

  drell::tambheader& h = st.paktheadr;
  h = drell::tambheader{};
  h.tosys = nodenum != 0 ? nodenum : drell::atol16(st.gateway.tambnode);
  h.touser = usernum;
  h.fromsys = drell::atol16(st.gateway.uucpnode);
  h.main_type = usernum != 0 ? drell::kMailByNumber : drell::kMailByName;
  h.daten = static_cast<std::uint32_t>(dos::now());
  std::string texts = drell::payload_texts(h.main_type, st.username, msg.subject, msg.fromname, msg.msgdate);
  h.length = static_cast<std::uint32_t>(texts.size() + msg.tmpsize);

  const std::int64_t start = local->size();
  bool written = false;
  try {
    written = start >= 0 && tmp.rewind() && drell::append_packet(*local, h, texts, tmp, msg.tmpsize, msg.tmpsize, true);
  } catch (const std::bad_alloc&) {
    local->abandon();
    drell::fail("Not enough memory to allocate buffer\n");
  }
  if (!written) drell::fail(drell::format("Could not write to %s, exiting.\n", ss.c_str()));
  st.packet_files.appended(*local, start, h);
}

std::string delivery_text(const delivery_state& st, const message& msg, const std::string& stamp) {
  if (st.paktheadr.touser == 0) {
    return drell::format("%s\nMail from %s to %s@%s delivered.", stamp.c_str(), msg.fromname.c_str(),
                         ascii::to_lower(st.username).c_str(), st.gateway.domain.c_str());
  }
  return drell::format("%s\nMail from %s to %u@%u delivered.", stamp.c_str(), msg.fromname.c_str(),
                       static_cast<unsigned>(st.paktheadr.touser), static_cast<unsigned>(st.paktheadr.tosys));
}

void deliver_all(delivery_state& st, const message& msg, dos::BinaryFile& tmp) {
  for (const std::string& entry : msg.toname) {
    st.username = drell::trim(ascii::to_upper(entry));
    write_local(st, msg, tmp);
    std::string line = delivery_text(st, msg, dos::local_time_stamp(dos::now()));
    dos::print(line + "\n");
    dos::flush_output();
    if (st.logging == 1) append_log(st.path, line + "\r\n");
  }
}

}  // namespace sarvel
