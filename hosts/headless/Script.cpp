/*
 * Parses a script line by line. Each line loses a trailing CR and is checked against
 * kScriptLineLimit. Unless it is blank or a # comment, it goes to a fresh LineParser, which reads
 * the verb and its arguments from a view it shrinks from the front. Control arguments are checked
 * against the main dialog's template, so a bad script fails before anything runs. The first bad
 * line stops parsing, and its error replaces every command gathered so far.
 */
#include "hosts/headless/Script.h"

#include <charconv>
#include <optional>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Client coordinates travel in 16 bits, as signed numbers.
constexpr long long kLargestCoordinate = 32767;

// Splits off the next word; `rest` keeps what follows it, without the one blank after it.
std::string_view NextWord(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  // For rest "click 1002 x" the word is "click" and rest becomes "1002 x"; only one blank goes, so
  // further blanks stay for Word and NoMore to skip, while type keeps them in its TEXT.
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return word;
}

std::optional<long long> Number(std::string_view word) {
  long long value = 0;
  // Signs are refused before from_chars, which takes a leading minus but not a plus, so "-1" and
  // "+1" fail alike; "12a" and values beyond long long fail too.
  if (word.empty() || word[0] == '+' || word[0] == '-') return std::nullopt;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// rest_ is the unread part of one line; each helper consumes from its front, so arguments are read
// in the order the command gives them.
class LineParser {
 public:
  LineParser(std::string_view line, const DialogTemplate& dialog) : rest_(line), dialog_(dialog) {}

  // Fills `command`; returns the reason when the line is bad.
  std::string Parse(Command& command);

 private:
  std::string Word(std::string_view what, std::string_view& out);
  std::string NumberArg(std::string_view what, long long max, long long& out);
  std::string ControlArg(Command& command, std::string_view use);
  std::string NoMore();

  std::string_view rest_;
  const DialogTemplate& dialog_;
};

std::string LineParser::Word(std::string_view what, std::string_view& out) {
  while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
  out = NextWord(rest_);
  return out.empty() ? "missing " + std::string(what) : std::string();
}

std::string LineParser::NumberArg(std::string_view what, long long max, long long& out) {
  std::string_view word;
  if (auto error = Word(what, word); !error.empty()) return error;
  const auto value = Number(word);
  // Only the upper bound needs checking, since Number never yields a negative value:
  // NumberArg("X", 32767, x) refuses 40000 with "X must be a whole number from 0 to 32767, not
  // '40000'".
  if (!value || *value > max)
    return std::string(what) + " must be a whole number from 0 to " + std::to_string(max) + ", not '" +
           std::string(word) + "'";
  out = *value;
  return {};
}

std::string LineParser::NoMore() {
  while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
  return rest_.empty() ? std::string() : "unexpected '" + std::string(rest_) + "'";
}

// Reads a control id and checks that a person can use that control as `use` says.
std::string LineParser::ControlArg(Command& command, std::string_view use) {
  long long id = 0;
  if (auto error = NumberArg("control id", 65535, id); !error.empty()) return error;
  command.id = static_cast<int>(id);
  // Focus 0 takes the focus from every control, so it needs no control in the template.
  if (use == "focus" && id == 0) return {};
  const ControlTemplate* control = dialog_.Find(command.id);
  if (!control) return "no control " + std::to_string(id) + " in the main window";
  if (control->Has(ControlStyle::Hidden)) return "control " + std::to_string(id) + " is hidden";
  if (control->Has(ControlStyle::Disabled)) return "control " + std::to_string(id) + " is disabled";
  const ControlKind kind = control->kind;
  const bool button =
      kind == ControlKind::PushButton || kind == ControlKind::RadioButton || kind == ControlKind::CheckBox;
  const bool edit = kind == ControlKind::Edit && !control->Has(ControlStyle::ReadOnly);
  const bool combo = kind == ControlKind::ComboBox;
  // Focus accepts a read-only edit box, while type needs a writable one or a combo box.
  bool fits = false;
  if (use == "click") fits = button;
  if (use == "focus") fits = button || combo || kind == ControlKind::Edit;
  if (use == "type") fits = edit || combo;
  if (use == "choose") fits = combo;
  if (!fits) {
    static const char* const kWhat[] = {"a button",      "a radio button", "a check box", "a group box",
                                        "a static text", "an icon",        "an edit box", "a combo box"};
    std::string what = kWhat[static_cast<int>(kind)];
    if (kind == ControlKind::Edit && control->Has(ControlStyle::ReadOnly)) what = "a read-only edit box";
    return "cannot " + std::string(use) + " control " + std::to_string(id) + ": it is " + what;
  }
  return {};
}

std::string LineParser::Parse(Command& command) {
  std::string_view verb;
  // The line passed in starts with a non-blank character, so the verb is never empty and Word's
  // error need not be checked.
  Word("command", verb);
  if (verb == "click") {
    command.verb = Verb::Click;
    if (auto error = ControlArg(command, "click"); !error.empty()) return error;
    return NoMore();
  }
  if (verb == "key") {
    command.verb = Verb::Key;
    std::string_view code;
    if (auto error = Word("key code", code); !error.empty()) return error;
    const auto value = Number(code);
    if (!value || *value < 1 || *value > 254)
      return "key code must be a whole number from 1 to 254, not '" + std::string(code) + "'";
    command.number = *value;
    return NoMore();
  }
  if (verb == "focus") {
    command.verb = Verb::Focus;
    if (auto error = ControlArg(command, "focus"); !error.empty()) return error;
    return NoMore();
  }
  if (verb == "type") {
    command.verb = Verb::Type;
    if (auto error = ControlArg(command, "type"); !error.empty()) return error;
    // TEXT is the rest of the line as it stands, leading blanks included and possibly empty, so no
    // NoMore check follows.
    command.text = std::string(rest_);
    return {};
  }
  if (verb == "choose") {
    command.verb = Verb::Choose;
    if (auto error = ControlArg(command, "choose"); !error.empty()) return error;
    // Find cannot fail here because ControlArg just found the control; a combo box with 3 entries
    // takes indexes 0 to 2, and one with none gets a bound of -1, which refuses every index.
    const auto entries = static_cast<long long>(dialog_.Find(command.id)->items.size());
    if (auto error = NumberArg("list index", entries - 1, command.number); !error.empty()) return error;
    return NoMore();
  }
  if (verb == "wait" || verb == "await-box") {
    command.verb = verb == "wait" ? Verb::Wait : Verb::AwaitBox;
    if (auto error = NumberArg("milliseconds", 86'400'000, command.number); !error.empty()) return error;
    return NoMore();
  }
  if (verb == "portdlg") {
    command.verb = Verb::PortDialog;
    std::string_view port;
    if (auto error = Word("PORT BAUD or cancel", port); !error.empty()) return error;
    // The word cancel stands alone; any other word is the port, and a baud word must follow it.
    command.cancel = port == "cancel";
    if (!command.cancel) {
      std::string_view baud;
      if (auto error = Word("BAUD", baud); !error.empty()) return error;
      command.text = std::string(port);
      command.second = std::string(baud);
    }
    return NoMore();
  }
  if (verb == "openfile" || verb == "shot") {
    command.verb = verb == "openfile" ? Verb::OpenFile : Verb::Shot;
    // FILE and PATH take the rest of the line whole, blanks included; openfile with exactly
    // "cancel" arranges a Cancel instead of a path.
    if (rest_.empty()) return "missing " + std::string(verb == "shot" ? "FILE" : "PATH");
    command.text = std::string(rest_);
    command.cancel = command.verb == Verb::OpenFile && command.text == "cancel";
    return {};
  }
  if (verb == "pointer" || verb == "pointer-click") {
    command.verb = verb == "pointer" ? Verb::Pointer : Verb::PointerClick;
    long long x = 0, y = 0;
    if (auto error = NumberArg("X", kLargestCoordinate, x); !error.empty()) return error;
    if (auto error = NumberArg("Y", kLargestCoordinate, y); !error.empty()) return error;
    command.at = {static_cast<int>(x), static_cast<int>(y)};
    if (command.verb == Verb::PointerClick) {
      while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
      // shift is the only word allowed after the coordinates; starts_with decides only whether a
      // word is read, so "shiftx" is read whole and refused.
      if (rest_.starts_with("shift")) {
        std::string_view word;
        Word("shift", word);
        command.shift = word == "shift";
        if (!command.shift) return "unexpected '" + std::string(word) + "'";
      }
    }
    return NoMore();
  }
  if (verb == "dump" || verb == "close" || verb == "cancel") {
    command.verb = verb == "dump" ? Verb::Dump : (verb == "close" ? Verb::Close : Verb::Cancel);
    return NoMore();
  }
  return "unknown command '" + std::string(verb) + "'";
}

}  // namespace

ParsedScript ParseScript(std::string_view text, const DialogTemplate& mainDialog) {
  ParsedScript script;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    // Dropping a CR before the LF makes scripts with CRLF line ends parse the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The limit is checked after the CR is dropped, so 4096 bytes followed by CR still pass.
    if (line.size() > kScriptLineLimit) {
      script.error =
          "line " + std::to_string(lineNumber) + ": longer than " + std::to_string(kScriptLineLimit) + " bytes";
      script.commands.clear();
      return script;
    }
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    // Blank and comment lines are skipped but still counted, so error line numbers match the file.
    if (first == line.size() || line[first] == '#') continue;
    Command command;
    command.line = lineNumber;
    if (auto error = LineParser(line.substr(first), mainDialog).Parse(command); !error.empty()) {
      script.error = "line " + std::to_string(lineNumber) + ": " + error;
      script.commands.clear();
      return script;
    }
    script.commands.push_back(std::move(command));
  }
  return script;
}
