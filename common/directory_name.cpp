/*
 * Both rules share one helper and differ in the endings they accept: "C:" becomes "C:/" from
 * with_separator given '/', but stays "C:" from directory_prefix.
 */
#include "common/directory_name.h"

namespace drell {
namespace {

std::string ending_in(std::string_view dir, std::string_view ends, char separator) {
  std::string out(dir);
  if (!out.empty() && ends.find(out.back()) == std::string_view::npos) out.push_back(separator);
  return out;
}

}  // namespace

std::string with_separator(std::string_view dir, char separator) { return ending_in(dir, "/\\", separator); }

std::string directory_prefix(std::string_view dir) { return ending_in(dir, "/\\:", '\\'); }

}  // namespace drell
