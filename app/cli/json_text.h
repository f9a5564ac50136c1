#pragma once
// Outside text (names, tags, messages that quote them) into the command line's JSON: UTF-8 text
// as it is; anything else losslessly escaped (escapedBytes) with "<key>_escaped": true beside it,
// so one name in another encoding never costs the whole output.

#include <string>

#include "base/display_text.h"

namespace kantelo::cli {

template <class Json>
void putText(Json& j, const std::string& key, const std::string& text) {
  if (isUtf8(text)) {
    j[key] = text;
    return;
  }
  j[key] = escapedBytes(text);
  j[key + "_escaped"] = true;
}

// The JSON text; any text that still is no UTF-8 comes out replaced instead of ending the output.
template <class Json>
std::string dumpJson(const Json& j, int indent = -1) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kantelo::cli
