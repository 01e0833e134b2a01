#include "sarvel/delivery.h"

#include <new>
#include <vector>

#include "common/fatal.h"
#include "common/format.h"
#include "common/packet_file.h"
#include "common/text.h"
#include "platform/append_file.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text_writer.h"
#include "sarvel/alias.h"

namespace sarvel {
namespace {

bool reserved_name(std::string_view user) {
  return ascii::iequal(user, "ROOT") || ascii::iequal(user, "SYSADMIN") || ascii::iequal(user, "NEWS") ||
         ascii::iequal(user, "POSTMASTER");
}

enum class LogResult { kLogged, kNotOpened, kNotWritten };

// `logmsg` is the stamp, LF, the delivery line and its CR LF, written in
// text mode, which makes every LF a CR LF: an entry is the stamp, CR LF,
// the line, then CR CR LF.  That is the log's form, which its readers
// know; the CR is not to be taken out of `logmsg`.  A write that fails is
// cut back, so the log keeps whole entries.
LogResult append_log(dos::NameResolver& names, const std::string& name, const std::string& logmsg) {
  auto log = dos::AppendFile::open(names, name);
  if (!log) return LogResult::kNotOpened;
  if (!log->write(dos::to_dos_text(logmsg)) || !log->commit(false)) return LogResult::kNotWritten;
  return LogResult::kLogged;
}

// Logs one delivery.  Without -d a log that fails stops the run; with it
// the packet stays delivered and the failure is only said.
void log_delivery(const DeliveryState& st, const DeliveryBatch::Delivery& d) {
  const std::string name = st.path + "DRELL.LOG";
  const LogResult result = append_log(st.names, name, d.stamp + "\n" + d.line + "\r\n");
  if (result == LogResult::kLogged) return;
  if (st.envelope) {
    dos::print(drell::format("Could not log the delivery to %s.\n", name.c_str()));
    dos::flush_output();
    return;
  }
  // Without a full stop, unlike the other messages: the words are kept as
  // they are.
  if (result == LogResult::kNotOpened)
    drell::fail(drell::format("Could not open %s, exiting\n", name.c_str()));
  drell::fail(drell::format("Could not write to %s, exiting.\n", name.c_str()));
}

}  // namespace

LocalAddress parse_address(std::string_view recipient) {
  LocalAddress a;
  std::string_view user = recipient;
  if (std::string_view::size_type at = recipient.find('@'); at != std::string_view::npos) {
    a.host.assign(recipient.substr(at + 1));
    user = recipient.substr(0, at);
  }
  if (std::string_view::size_type dash = user.find('-'); dash != std::string_view::npos) {
    a.nodenum = drell::atol16(user.substr(dash + 1));
    user = user.substr(0, dash);
    a.usernum = drell::atol16(user);
  }
  a.username.assign(user);
  if (a.usernum == 0) {
    for (char& c : a.username) {
      if (c == '.') c = ' ';
    }
    if (reserved_name(a.username)) a.usernum = 1;
  }
  return a;
}

drell::tambheader write_local(DeliveryState& st, const Message& msg, dos::BinaryFile& tmp,
                              DeliveryBatch& batch) {
  std::string alias = get_alias(st.names, st.path, st.username);
  if (!alias.empty()) st.username = alias;

  const LocalAddress address = parse_address(st.username);
  drell::get_gateway(st.names, st.path, address.host, st.gateway);
  if (st.gateway.netdir.empty()) {
    drell::fail(drell::format("No network directory for %s in TAMB.INI, exiting.\n", st.username.c_str()));
  }
  st.username = address.username;

  std::string ss = st.gateway.netdir + "P28.NET";
  if (batch.file && batch.name != ss) report(st, batch);
  if (!batch.file) {
    batch.file = drell::open_packet_file(st.names, ss, st.packet_files);
    if (!batch.file) drell::fail(drell::format("Could not open %s for writing.\n", ss.c_str()));
    batch.name = ss;
  }
  dos::AppendFile& local = *batch.file;

  drell::tambheader paktheadr;
  paktheadr.tosys = address.nodenum != 0 ? address.nodenum : drell::atol16(st.gateway.tambnode);
  paktheadr.touser = address.usernum;
  paktheadr.fromsys = drell::atol16(st.gateway.uucpnode);
  paktheadr.main_type = address.usernum != 0 ? drell::kMailByNumber : drell::kMailByName;
  paktheadr.daten = static_cast<std::uint32_t>(dos::now());
  std::string texts =
      drell::payload_texts(paktheadr.main_type, st.username, msg.subject, msg.fromname, msg.msgdate);
  paktheadr.length = static_cast<std::uint32_t>(texts.size() + msg.tmpsize);

  std::vector<char> body;
  try {
    body.resize(msg.tmpsize);
  } catch (const std::bad_alloc&) {
    drell::fail("Not enough memory to allocate buffer\n");
  }
  const auto header = drell::encode_header(paktheadr);
  const bool started = local.begin_record();
  const std::int64_t start = local.size();
  const bool written = started && start >= 0 &&
                       tmp.read_at(0, body.data(), body.size()) == static_cast<long>(body.size()) &&
                       local.write(std::string_view(header.data(), header.size())) && local.write(texts) &&
                       local.write(std::string_view(body.data(), body.size())) && local.end_record();
  if (!written) {
    local.drop_record();
    drell::fail(drell::format("Could not write to %s, exiting.\n", ss.c_str()));
  }
  st.packet_files.appended(local, start, paktheadr);
  batch.deliveries.push_back({dos::local_time_stamp(dos::now()),
                              delivery_text(paktheadr, st.username, st.gateway.domain, msg), start});
  return paktheadr;
}

void report(DeliveryState& st, DeliveryBatch& batch) {
  if (!batch.file) return;
  std::unique_ptr<dos::AppendFile> file = std::move(batch.file);
  std::vector<DeliveryBatch::Delivery> deliveries = std::move(batch.deliveries);
  batch.deliveries.clear();
  if (deliveries.empty()) {
    file->commit(false);  // nothing was written: only closes the file
    return;
  }
  if (!file->sync()) {
    // None of the batch is known to be on disk: none of it stays.
    file->cut_back(deliveries.front().at);
    file->abandon();
    drell::fail(drell::format("Could not write to %s, exiting.\n", batch.name.c_str()));
  }
  for (std::size_t i = 0; i < deliveries.size(); ++i) {
    // A mail transport stamps what it logs itself, and some log only the
    // first line of the output.
    dos::print(st.envelope ? deliveries[i].line + "\n"
                           : deliveries[i].stamp + "\n" + deliveries[i].line + "\n");
    dos::flush_output();
    if (!drell::logging_on(st.logging)) continue;
    try {
      log_delivery(st, deliveries[i]);
    } catch (const drell::FatalError&) {
      // The run stops at this line: the packets after it go.
      if (i + 1 < deliveries.size() && file->cut_back(deliveries[i + 1].at)) file->sync();
      file->commit(false);
      throw;
    }
  }
  file->commit(false);  // everything is on disk: only closes the file
}

std::string delivery_text(const drell::tambheader& paktheadr, std::string_view username,
                          std::string_view domain, const Message& msg) {
  if (paktheadr.touser == 0) {
    return drell::format("Mail from %s to %s@%s delivered.", msg.fromname.c_str(),
                         ascii::to_lower(username).c_str(), std::string(domain).c_str());
  }
  return drell::format("Mail from %s to %u@%u delivered.", msg.fromname.c_str(),
                       static_cast<unsigned>(paktheadr.touser), static_cast<unsigned>(paktheadr.tosys));
}

void deliver_all(DeliveryState& st, const Message& msg, dos::BinaryFile& tmp) {
  DeliveryBatch batch;
  try {
    for (const std::string& entry : msg.toname) {
      st.username = drell::trim(ascii::to_upper(entry));
      write_local(st, msg, tmp, batch);
    }
  } catch (const drell::FatalError&) {
    // The recipients before the failure are delivered and reported first.
    report(st, batch);
    throw;
  }
  report(st, batch);
}

}  // namespace sarvel
