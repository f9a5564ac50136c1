/*
 * Turns the text of a board setting into costs in seconds and back. parseBoard tries the two words
 * first, then splits at commas and hands each piece to microseconds, whose failures name the whole
 * text rather than the piece.
 */
#include "player/backends/board_costs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kantelo::player {

namespace {

constexpr double kMicro = 1e-6;

[[noreturn]] void notABoard(std::string_view text) {
  throw std::invalid_argument("not a board: \"" + std::string(text) +
                              "\" (parallel, off, or microseconds per call: A or A,B,W)");
}

double microseconds(std::string_view text, std::string_view whole) {
  double value = 0.0;
  // from_chars stops at the first character it cannot use and accepts inf and nan, so the piece
  // must be consumed to its end and the value finite: 1.5us and nan both fail.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A cost is a duration: a second a call is already far beyond any board.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0.0 ||
      value > 1e6)
    notABoard(whole);
  return value * kMicro;
}

}  // namespace

std::optional<BoardCosts> parseBoard(std::string_view text) {
  if (text == "parallel") return BoardCosts::parallelPort();
  if (text == "off") return std::nullopt;
  std::vector<double> values;
  for (std::size_t from = 0;;) {
    const std::size_t comma = text.find(',', from);
    // With no comma left the count is npos less from, which substr cuts to the rest of the text.
    // An empty piece, as in 1,,3, holds no number and throws.
    values.push_back(microseconds(text.substr(from, comma - from), text));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (values.size() == 1) return BoardCosts::perCall(values[0]);
  if (values.size() != 3) notABoard(text);
  return BoardCosts{values[0], values[1], values[2]};
}

std::string boardText(const std::optional<BoardCosts>& costs) {
  if (!costs) return "off";
  const auto us = [](double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", seconds / kMicro);
    return std::string(buf);
  };
  return us(costs->access) + "," + us(costs->block16) + "," + us(costs->wp0i);
}

}  // namespace kantelo::player
