// The component text form: the writer and the reader behind UUtils::ComponentToString and
// UUtils::StringToComponent.
#include <cstdint>
#include <string>
#include <string_view>

#include "Generic/UStoredComponent.h"
#include "Generic/UUtils.h"
#include "platform/Cp1252.h"

namespace UStoredComponent {
namespace {

// A string value is broken into parts of this many characters.
constexpr size_t kLineLength = 64;
// Deeper nesting is refused so that a hostile text cannot exhaust the stack.
constexpr int kMaxNesting = 64;

// Builds the text in memory by walking the tree from the root. Layout is for people only: the
// parser skips blanks and line ends between tokens, but the order of the parts within an object
// matters to the reader.
class TTextWriter {
 public:
  std::string Text;

  void WriteObject(TStoredComponent& AObject, TStoredComponent& ARoot, int ALevel) {
    Indent(ALevel);
    Text += "object ";
    if (!AObject.Name().empty()) Text += AObject.Name() + ": ";
    Text += AObject.ClassName();
    EndLine();
    // Properties and the UID line must come before nested objects, because the reader accepts no
    // property once the first nested object has begun.
    for (const TPropertyInfo* p : AObject.ClassInfo().AllProperties())
      WriteProperty(*p, p->Get(AObject), ALevel + 1);
    Indent(ALevel + 1);
    Text += "UID = " + std::to_string(AObject.UID());
    EndLine();
    // The root's own line above keeps the number it had; its tree is numbered before the
    // children are written, so they carry their new numbers.
    if (&AObject == &ARoot) {
      // With a root numbered 7 the text says "UID = 7", then the root becomes 0 and its first
      // child is written as 1. A second write of the same tree says "UID = 0" for the root.
      std::int32_t counter = 0;
      ARoot.NormalizeChailds(counter);
    }
    for (size_t i = 0; i < AObject.ComponentCount(); ++i)
      WriteObject(AObject.Components(i), ARoot, ALevel + 1);
    Indent(ALevel);
    Text += "end";
    EndLine();
  }

 private:
  void Indent(int ALevel) { Text.append(2 * static_cast<size_t>(ALevel), ' '); }
  void EndLine() { Text += "\r\n"; }
  void NewLine(int ALevel) {
    EndLine();
    Indent(ALevel);
  }

  // Integers and Booleans are always written; empty strings and empty lists are not.
  void WriteProperty(const TPropertyInfo& AProp, const TPropertyValue& AValue, int ALevel) {
    switch (AProp.Kind) {
      case TPropertyKind::Integer:
        StartProperty(AProp.Name, ALevel);
        Text += std::to_string(std::get<std::int32_t>(AValue));
        break;
      case TPropertyKind::Boolean:
        StartProperty(AProp.Name, ALevel);
        Text += std::get<bool>(AValue) ? "True" : "False";
        break;
      case TPropertyKind::Enumeration:
        StartProperty(AProp.Name, ALevel);
        // An ordinal without a word raises std::out_of_range here; a negative one turns into a
        // huge index and fails the same way.
        Text += AProp.EnumNames.at(static_cast<size_t>(std::get<std::int32_t>(AValue)));
        break;
      case TPropertyKind::String: {
        const std::string& s = std::get<std::string>(AValue);
        // Nothing is written, so an object filled from this text keeps the value it already had
        // for the property.
        if (s.empty()) return;
        StartProperty(AProp.Name, ALevel);
        WriteString(s, ALevel);
        break;
      }
      case TPropertyKind::StringList: {
        const TStrings& lines = std::get<TStrings>(AValue);
        if (lines.empty()) return;
        // The reader accepts a list only under this suffix, and refuses the suffix on other kinds.
        StartProperty(AProp.Name + ".Strings", ALevel);
        Text += "(";
        for (const std::string& line : lines) {
          NewLine(ALevel + 1);
          // An empty line is written as '' and so still counts as a line. No separator stands
          // between lines: the reader takes a new string without a "+" before it as the next line.
          WriteString(line, ALevel + 1);
        }
        Text += ")";
        break;
      }
    }
    EndLine();
  }

  void StartProperty(const std::string& AName, int ALevel) {
    Indent(ALevel);
    Text += AName + " = ";
  }

  // ALevel is the level of the line the value starts on. Printable runs go between quotes, every
  // other byte and the quote as #code; a long value starts on a line of its own one level deeper
  // and is broken with " +" every kLineLength characters of the value.
  void WriteString(std::string_view S, int ALevel) {
    if (S.empty()) {
      Text += "''";
      return;
    }
    // The cast keeps bytes above 127 from comparing as negative, so they go between quotes
    // unchanged; only control bytes and the quote become codes.
    auto printable = [](char c) { return static_cast<unsigned char>(c) >= ' ' && c != '\''; };
    const size_t len = S.size();
    if (len > kLineLength) NewLine(ALevel + 1);
    size_t i = 0;
    size_t partStart = 0;
    while (i < len) {
      if (printable(S[i])) {
        const size_t runStart = i;
        // The first character is already known to be printable, so the run has at least one
        // character and the outer loop moves on. A run that begins mid-part ends where the part
        // reaches its limit, not after a full part of its own.
        do ++i;
        while (i < len && printable(S[i]) && i - partStart < kLineLength);
        Text += '\'';
        Text.append(S.substr(runStart, i - runStart));
        Text += '\'';
      } else {
        Text += '#' + std::to_string(static_cast<unsigned char>(S[i]));
        ++i;
      }
      // A value of 150 printable characters gives parts of 64, 64 and 22. One of exactly 64 stays
      // whole, since a break needs characters left to follow it. Lengths are counted in the value,
      // so a quote counts as one although it is written #39.
      if (i - partStart >= kLineLength && i < len) {
        Text += " +";
        NewLine(ALevel + 1);
        partStart = i;
      }
    }
  }
};

// Splits the text into symbols, integers, strings and single characters.
class TTextParser {
 public:
  enum class TToken { Eof, Symbol, Integer, String, Char };

  // The first token is read at once, so Token() is meaningful straight away and a bad first token
  // already raises here. The text is not copied and must outlive the parser.
  explicit TTextParser(std::string_view AText) : FText(AText) { Next(); }

  TToken Token() const { return FToken; }
  // The symbol's text or the string's value.
  const std::string& TokenString() const { return FString; }
  // Meaningful only while the token is an Integer; Next does not reset it.
  std::int64_t TokenInteger() const { return FInteger; }
  int Line() const { return FTokenLine; }

  // The kind is tested too, because FChar keeps its last value when other tokens follow.
  bool IsChar(char C) const { return FToken == TToken::Char && FChar == C; }
  bool IsSymbol(std::string_view S) const {
    return FToken == TToken::Symbol && platform::SameTextAscii(FString, S);
  }

  [[noreturn]] void Error(const std::string& AMessage) const { ErrorAt(FTokenLine, AMessage); }
  [[noreturn]] static void ErrorAt(int ALine, const std::string& AMessage) {
    throw EParserError("Line " + std::to_string(ALine) + ": " + AMessage);
  }

  void Next() {
    // Every byte up to the space counts as blank, control bytes included. The cast keeps bytes
    // above 127 out of that group.
    while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') {
      if (FText[FPos] == '\n') ++FLine;
      ++FPos;
    }
    // Fixed before the token is read, so an error raised inside the token names the line it starts
    // on.
    FTokenLine = FLine;
    FString.clear();
    if (FPos == FText.size()) {
      // The position stays at the end, so further calls keep giving Eof.
      FToken = TToken::Eof;
      return;
    }
    const char c = FText[FPos];
    if (IsLetter(c)) {
      ReadSymbol();
    } else if (IsDigit(c) || c == '$' ||
               (c == '-' && FPos + 1 < FText.size() &&
                (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
      ReadInteger();
    } else if (c == '\'' || c == '#') {
      ReadString();
    } else {
      // A lone "-" also ends up here. Unknown characters are not refused at this stage; the reader
      // reports them when it expects something else.
      FToken = TToken::Char;
      FChar = c;
      ++FPos;
    }
  }

 private:
  static bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  void ReadSymbol() {
    const size_t start = FPos;
    while (FPos < FText.size() && (IsLetter(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
    FString.assign(FText.substr(start, FPos - start));
    FToken = TToken::Symbol;
  }

  // An optional "-", then decimal digits or "$" and hexadecimal digits. Anything beyond the
  // 32-bit range is refused here already, so the value cannot overflow.
  void ReadInteger() {
    const bool negative = FText[FPos] == '-';
    if (negative) ++FPos;
    const bool hex = FText[FPos] == '$';
    if (hex) ++FPos;
    const int base = hex ? 16 : 10;
    std::int64_t value = 0;
    int digits = 0;
    // A letter ends a decimal number but not a hexadecimal one: "12A" gives 12 and then the symbol
    // A, while "$1F" gives 1 and then 1 * 16 + 15 = 31.
    for (int d; FPos < FText.size() && (d = HexDigit(FText[FPos])) >= 0 && d < base; ++FPos) {
      value = value * base + d;
      // Checking after each digit bounds the next step: at most 4294967295 * 16 + 15, which fits
      // 64 bits easily. The sign is applied later, so this limits the magnitude only.
      if (value > 0xFFFFFFFFLL) Error("Integer out of range");
      ++digits;
    }
    // Reached when "$" has no hexadecimal digit after it.
    if (digits == 0) Error("Invalid number");
    FInteger = negative ? -value : value;
    FToken = TToken::Integer;
  }

  // Quoted runs ('' inside one stands for a quote) and #codes, written without a gap.
  void ReadString() {
    // Pieces that touch form one token: 'a'#39'b' gives a'b, and so does 'a''b'. A blank ends the
    // token, and the reader then needs a "+" to join the next piece.
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '\'') {
        ++FPos;
        for (;;) {
          // A string cannot span lines; line ends inside a value have to be written as codes such
          // as #13#10.
          if (FPos == FText.size() || FText[FPos] == '\r' || FText[FPos] == '\n')
            Error("Unterminated string");
          if (FText[FPos] == '\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              FString += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          FString += FText[FPos++];
        }
      } else {
        ++FPos;
        int code = 0;
        int digits = 0;
        for (; FPos < FText.size() && IsDigit(FText[FPos]); ++FPos, ++digits) {
          code = code * 10 + (FText[FPos] - '0');
          // Checked per digit, so the number stays small however many digits follow. A digit
          // belonging to the value itself is written in quotes, as in #13'5', and cannot run into
          // the code.
          if (code > 255) Error("Invalid character code");
        }
        if (digits == 0) Error("Invalid character code");
        FString += static_cast<char>(code);
      }
    }
    FToken = TToken::String;
  }

  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
  int FTokenLine = 1;
  TToken FToken = TToken::Eof;
  std::string FString;
  std::int64_t FInteger = 0;
  char FChar = 0;
};

// Reads one object and its nested objects, setting each property as soon as its value is read.
class TTextReader {
 public:
  explicit TTextReader(std::string_view AText) : FParser(AText) {}

  // Fills an existing object. An error partway leaves the properties and nested objects read so
  // far in place.
  void ReadRoot(TStoredComponent& AInstance) {
    ReadObject(&AInstance, nullptr, 0);
    if (FParser.Token() != TTextParser::TToken::Eof) FParser.Error("End of text expected");
  }

 private:
  using TToken = TTextParser::TToken;

  // AInstance is the object to fill, or none to create one of the named class in AOwner.
  void ReadObject(TStoredComponent* AInstance, TStoredComponent* AOwner, int ADepth) {
    if (!FParser.IsSymbol("object")) FParser.Error("'object' expected");
    // The root is at depth 0, so depth 64 is still accepted and 65 is refused.
    if (ADepth > kMaxNesting) FParser.Error("Objects nested too deeply");
    FParser.Next();
    std::string name;
    // The first symbol is taken for the class until a ":" shows that it was the object's name, as
    // in "object Name: Class".
    std::string className = ExpectSymbol("Class name expected");
    // Noted before moving on, since the next token may be on a later line and the error should
    // point at the class name.
    int classLine = FParser.Line();
    FParser.Next();
    if (FParser.IsChar(':')) {
      FParser.Next();
      name = std::move(className);
      className = ExpectSymbol("Class name expected");
      classLine = FParser.Line();
      FParser.Next();
    }
    // Only nested objects are created by class name; for an instance passed in, the name in the
    // text is not compared with its class.
    if (AInstance == nullptr) {
      const TClassInfo* cls = FindClass(className);
      if (cls == nullptr) FParser.ErrorAt(classLine, "Class " + className + " not found");
      // The new object joins its owner before it is filled, so the owner already holds it if
      // reading fails later.
      AInstance = &AOwner->InsertComponent(cls->Create());
    }
    if (!name.empty()) AInstance->SetName(name);

    while (FParser.Token() == TToken::Symbol && !FParser.IsSymbol("object") &&
           !FParser.IsSymbol("end"))
      ReadProperty(*AInstance);
    while (FParser.IsSymbol("object")) ReadObject(nullptr, AInstance, ADepth + 1);
    if (!FParser.IsSymbol("end")) FParser.Error("'end' expected");
    FParser.Next();
    // Nested objects have finished their own Loaded by now, so an owner can rely on its children
    // being complete.
    AInstance->Loaded();
  }

  // Returns the current symbol without moving on; anything else is the error AMessage.
  std::string ExpectSymbol(const char* AMessage) {
    if (FParser.Token() != TToken::Symbol) FParser.Error(AMessage);
    std::string s = FParser.TokenString();
    // The two structure words are refused as names; otherwise "object end" would take the end as a
    // class.
    if (platform::SameTextAscii(s, "end") || platform::SameTextAscii(s, "object"))
      FParser.Error(AMessage);
    return s;
  }

  void ReadProperty(TStoredComponent& AInstance) {
    // Copied, because Next clears the parser's string.
    std::string path = FParser.TokenString();
    FParser.Next();
    while (FParser.IsChar('.')) {
      FParser.Next();
      if (FParser.Token() != TToken::Symbol) FParser.Error("Property name expected");
      path += "." + FParser.TokenString();
      FParser.Next();
    }
    if (!FParser.IsChar('=')) FParser.Error("'=' expected");
    FParser.Next();

    // UID is not a published property, so it is handled before the lookup; a published property of
    // that name would not be reached.
    if (platform::SameTextAscii(path, "UID")) {
      AInstance.SetUID(ReadInteger());
      return;
    }
    const size_t dot = path.find('.');
    // Without a dot, find gives npos and substr returns the whole path.
    const TPropertyInfo* prop = AInstance.ClassInfo().FindProperty(path.substr(0, dot));
    const bool listPath =
        dot != std::string::npos && platform::SameTextAscii(path.substr(dot + 1), "Strings");
    // For a list called Items, "Items.Strings" is accepted and "Items" alone refused; for the
    // other kinds any dot is refused.
    if (prop == nullptr ||
        (prop->Kind == TPropertyKind::StringList ? !listPath : dot != std::string::npos))
      FParser.Error("Property " + path + " does not exist");
    prop->Set(AInstance, ReadValue(*prop));
  }

  // The type returned must be the one the property's Set takes out of the variant, or std::get
  // throws. A new kind needs a case here and in the writer.
  TPropertyValue ReadValue(const TPropertyInfo& AProp) {
    switch (AProp.Kind) {
      case TPropertyKind::Integer:
        return ReadInteger();
      case TPropertyKind::Boolean:
        // "True" must stay at index 1. The comparison also makes the result a bool, where the bare
        // index would be stored as a number.
        return ReadWord({"False", "True"}) == 1;
      case TPropertyKind::Enumeration:
        return ReadWord(AProp.EnumNames);
      case TPropertyKind::String:
        return ReadString();
      case TPropertyKind::StringList:
        return ReadStringList();
    }
    FParser.Error("Invalid property value");
  }

  std::int32_t ReadInteger() {
    if (FParser.Token() != TToken::Integer) FParser.Error("Integer expected");
    const std::int64_t value = FParser.TokenInteger();
    // The parser lets magnitudes up to 4294967295 through, so 2147483648 is refused only here,
    // while -2147483648 passes. Checking before Next keeps the error on the number's own line.
    if (value < INT32_MIN || value > INT32_MAX) FParser.Error("Integer out of range");
    FParser.Next();
    return static_cast<std::int32_t>(value);
  }

  // The index of the value word among AWords, without regard to ASCII case.
  std::int32_t ReadWord(const std::vector<std::string>& AWords) {
    if (FParser.Token() != TToken::Symbol) FParser.Error("Value word expected");
    for (size_t i = 0; i < AWords.size(); ++i)
      if (platform::SameTextAscii(AWords[i], FParser.TokenString())) {
        FParser.Next();
        return static_cast<std::int32_t>(i);
      }
    FParser.Error("Unknown value word " + FParser.TokenString());
  }

  // String pieces joined by "+".
  std::string ReadString() {
    if (FParser.Token() != TToken::String) FParser.Error("String expected");
    std::string s = FParser.TokenString();
    FParser.Next();
    // Undoes the writer's breaking of long values; blanks and line ends around the "+" add nothing
    // to the result.
    while (FParser.IsChar('+')) {
      FParser.Next();
      if (FParser.Token() != TToken::String) FParser.Error("String expected");
      s += FParser.TokenString();
      FParser.Next();
    }
    return s;
  }

  // Each ReadString call takes one line with its "+" parts. "()" gives an empty list, and a
  // missing ")" ends in the "String expected" error at the end of the text.
  TStrings ReadStringList() {
    if (!FParser.IsChar('(')) FParser.Error("'(' expected");
    FParser.Next();
    TStrings lines;
    while (!FParser.IsChar(')')) lines.push_back(ReadString());
    FParser.Next();
    return lines;
  }

  TTextParser FParser;
};

}  // namespace
}  // namespace UStoredComponent

namespace UUtils {

// The instance is not const because writing renumbers its tree.
std::string ComponentToString(UStoredComponent::TStoredComponent& Instance) {
  UStoredComponent::TTextWriter writer;
  writer.WriteObject(Instance, Instance, 0);
  // A member of a local is not moved automatically on return, so std::move saves copying the whole
  // text.
  return std::move(writer.Text);
}

// Nested objects in the text are added to those Instance already owns, so a caller wanting an
// exact copy clears them first, as Assign does. The text need only live for the call, since values
// are copied out of it.
UStoredComponent::TStoredComponent& StringToComponent(
    std::string_view AText, UStoredComponent::TStoredComponent& Instance) {
  UStoredComponent::TTextReader(AText).ReadRoot(Instance);
  return Instance;
}

}  // namespace UUtils
