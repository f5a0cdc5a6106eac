#include "Generic/UStoredComponent.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Generic/UUtils.h"

using UStoredComponent::BooleanProperty;
using UStoredComponent::EnumerationProperty;
using UStoredComponent::EParserError;
using UStoredComponent::IntegerProperty;
using UStoredComponent::StringListProperty;
using UStoredComponent::StringProperty;
using UStoredComponent::TClassInfo;
using UStoredComponent::TStoredComponent;
using UStoredComponent::TStrings;
using UUtils::ComponentToString;
using UUtils::StringToComponent;

namespace {

// Joins lines with CR LF after each, so expected texts read like the file they stand for.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

enum class TColour { clRed, clGreen, clBlue };

// One property of every kind.
class TSample : public TStoredComponent {
 public:
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info(
        "TSample", &TStoredComponent::StaticClassInfo(), [] { return std::make_unique<TSample>(); },
        {IntegerProperty("Count", &TSample::Count), BooleanProperty("Enabled", &TSample::Enabled),
         EnumerationProperty("Colour", &TSample::Colour, {"clRed", "clGreen", "clBlue"}),
         StringProperty("Caption", &TSample::Caption), StringListProperty("Items", &TSample::Items),
         StringProperty("Note", &TSample::Note)});
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  std::int32_t Count = 5;
  bool Enabled = false;
  TColour Colour = TColour::clRed;
  std::string Caption;
  TStrings Items;
  std::string Note;
};

// A second registered class, for nesting and for assignment across classes.
class TOther : public TStoredComponent {
 public:
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info("TOther", &TStoredComponent::StaticClassInfo(),
                                 [] { return std::make_unique<TOther>(); },
                                 {IntegerProperty("Level", &TOther::Level)});
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  std::int32_t Level = 0;
};

[[maybe_unused]] const bool kRegistered = [] {
  UStoredComponent::RegisterClass(TSample::StaticClassInfo());
  UStoredComponent::RegisterClass(TOther::StaticClassInfo());
  return true;
}();

// The program settings as the settings file holds them, to pin the layout of a real file.
class TAppSettingsShape : public TStoredComponent {
 public:
  TAppSettingsShape() { SetGUID(""); }
  static const TClassInfo& StaticClassInfo() {
    using C = TAppSettingsShape;
    static const TClassInfo info(
        "TAppSettings", &TStoredComponent::StaticClassInfo(), [] { return std::make_unique<C>(); },
        {IntegerProperty("MaxJobs", &C::MaxJobs),
         StringListProperty("URLFileHistory", &C::URLFileHistory),
         StringListProperty("StartingURLHistory", &C::StartingURLHistory),
         StringListProperty("Keywords1", &C::Keywords1),
         StringListProperty("Keywords2", &C::Keywords2),
         StringListProperty("Keywords3", &C::Keywords3),
         StringListProperty("Keywords4", &C::Keywords4), StringProperty("BaseURL", &C::BaseURL),
         StringProperty("FileBase", &C::FileBase), IntegerProperty("FileStart", &C::FileStart),
         IntegerProperty("FileEnd", &C::FileEnd), StringProperty("FileTrailer", &C::FileTrailer),
         BooleanProperty("HasLeadingChars", &C::HasLeadingChars),
         StringProperty("LeadingChar", &C::LeadingChar),
         IntegerProperty("RepeatLeadingChar", &C::RepeatLeadingChar),
         IntegerProperty("LastHeight", &C::LastHeight), IntegerProperty("LastWidth", &C::LastWidth),
         IntegerProperty("LastLeft", &C::LastLeft), IntegerProperty("LastTop", &C::LastTop)});
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  std::int32_t MaxJobs = 5;
  TStrings URLFileHistory, StartingURLHistory, Keywords1, Keywords2, Keywords3, Keywords4;
  std::string BaseURL, FileBase;
  std::int32_t FileStart = 0, FileEnd = 200;
  std::string FileTrailer;
  bool HasLeadingChars = false;
  std::string LeadingChar = "0";
  std::int32_t RepeatLeadingChar = 5, LastHeight = 500, LastWidth = 565, LastLeft = 318,
               LastTop = 155;
};

const std::string kSettingsFile = Lines({
    "object TAppSettings",
    "  MaxJobs = 5",
    "  URLFileHistory.Strings = (",
    "    'c:\\lists\\a.txt'",
    "    'c:\\lists\\b.txt')",
    "  FileStart = 0",
    "  FileEnd = 200",
    "  HasLeadingChars = False",
    "  LeadingChar = '0'",
    "  RepeatLeadingChar = 5",
    "  LastHeight = 500",
    "  LastWidth = 565",
    "  LastLeft = 318",
    "  LastTop = 155",
    "  UID = 0",
    "end",
});

TEST(StoredComponentText, WritesTheSettingsFileLayoutByteForByte) {
  TAppSettingsShape settings;
  settings.URLFileHistory = {"c:\\lists\\a.txt", "c:\\lists\\b.txt"};
  EXPECT_EQ(ComponentToString(settings), kSettingsFile);

  settings.URLFileHistory.clear();
  settings.LeadingChar.clear();
  EXPECT_EQ(
      ComponentToString(settings),
      Lines({"object TAppSettings", "  MaxJobs = 5", "  FileStart = 0", "  FileEnd = 200",
             "  HasLeadingChars = False", "  RepeatLeadingChar = 5", "  LastHeight = 500",
             "  LastWidth = 565", "  LastLeft = 318", "  LastTop = 155", "  UID = 0", "end"}));
}

TEST(StoredComponentText, ReadsTheHandWrittenSettingsFile) {
  TAppSettingsShape settings;
  settings.MaxJobs = 9;
  settings.LeadingChar = "x";
  settings.URLFileHistory = {"old"};
  StringToComponent(kSettingsFile, settings);
  EXPECT_EQ(settings.MaxJobs, 5);
  EXPECT_EQ(settings.LeadingChar, "0");
  EXPECT_EQ(settings.URLFileHistory, (TStrings{"c:\\lists\\a.txt", "c:\\lists\\b.txt"}));
}

// How one string value is written on its property line (and on the lines below it).
TEST(StoredComponentText, WritesStringValuesWithCodesAndLineBreaks) {
  const std::string a64(64, 'a');
  const struct {
    std::string value;
    std::string written;
  } cases[] = {
      {"it's", "'it'#39's'"},
      {"a\r\nb", "'a'#13#10'b'"},
      {"\x01x\x7f", "#1'x\x7f'"},
      {"caf\xe9 \x80\xff", "'caf\xe9 \x80\xff'"},
      {"'", "#39"},
      {"\t\t", "#9#9"},
      {a64, "'" + a64 + "'"},
      {std::string(100, 'b'),
       "\r\n    '" + std::string(64, 'b') + "' +\r\n    '" + std::string(36, 'b') + "'"},
      // A code counts as one character of the 64 and may end a part.
      {std::string(63, 'c') + "'dddddd",
       "\r\n    '" + std::string(63, 'c') + "'#39 +\r\n    'dddddd'"},
      {std::string(129, 'e'), "\r\n    '" + std::string(64, 'e') + "' +\r\n    '" +
                                  std::string(64, 'e') + "' +\r\n    'e'"},
  };
  for (const auto& c : cases) {
    TSample sample;
    sample.SetGUID("");
    sample.Caption = c.value;
    EXPECT_EQ(ComponentToString(sample),
              Lines({"object TSample", "  Count = 5", "  Enabled = False", "  Colour = clRed",
                     "  Caption = " + c.written, "  UID = 0", "end"}))
        << c.written;
    TSample back;
    StringToComponent(ComponentToString(sample), back);
    EXPECT_EQ(back.Caption, c.value) << c.written;
  }
}

TEST(StoredComponentText, WritesListLinesOneLevelDeeperAndLongLinesDeeperStill) {
  TSample sample;
  sample.SetGUID("");
  sample.SetName("Sample1");
  sample.Items = {"", "x'y", std::string(65, 'z')};
  EXPECT_EQ(ComponentToString(sample),
            Lines({"object Sample1: TSample", "  Count = 5", "  Enabled = False",
                   "  Colour = clRed", "  Items.Strings = (", "    ''", "    'x'#39'y'", "    ",
                   "      '" + std::string(64, 'z') + "' +", "      'z')", "  UID = 0", "end"}));
}

TEST(StoredComponentText, RoundTripsEveryKindNestedObjectsAndLongLists) {
  TSample source;
  source.SetName("Root");
  source.Count = INT32_MIN;
  source.Enabled = true;
  source.Colour = TColour::clBlue;
  for (int b = 0; b < 256; ++b) source.Caption += static_cast<char>(b);
  for (int i = 0; i < 1000; ++i)
    source.Items.push_back(std::string(i % 150, static_cast<char>('A' + i % 26)) + "'\r\n" +
                           std::to_string(i));
  source.Note = "line one\r\nline two with a quote ' and \xe4";
  auto& child = static_cast<TSample&>(source.InsertComponent(std::make_unique<TSample>()));
  child.SetName("Child");
  child.Count = INT32_MAX;
  auto& grandChild = static_cast<TOther&>(child.InsertComponent(std::make_unique<TOther>()));
  grandChild.Level = -7;
  source.InsertComponent(std::make_unique<TOther>()).SetName("Second");

  const std::string text = ComponentToString(source);
  TSample target;
  StringToComponent(text, target);

  EXPECT_EQ(target.Name(), "Root");
  EXPECT_EQ(target.GUID(), source.GUID());
  EXPECT_EQ(target.Count, INT32_MIN);
  EXPECT_TRUE(target.Enabled);
  EXPECT_EQ(target.Colour, TColour::clBlue);
  EXPECT_EQ(target.Caption, source.Caption);
  EXPECT_EQ(target.Items, source.Items);
  EXPECT_EQ(target.Note, source.Note);
  ASSERT_EQ(target.ComponentCount(), 2u);
  auto* readChild = dynamic_cast<TSample*>(&target.Components(0));
  ASSERT_NE(readChild, nullptr);
  EXPECT_EQ(readChild->Name(), "Child");
  EXPECT_EQ(readChild->Owner(), &target);
  EXPECT_EQ(readChild->Count, INT32_MAX);
  ASSERT_EQ(readChild->ComponentCount(), 1u);
  auto* readGrandChild = dynamic_cast<TOther*>(&readChild->Components(0));
  ASSERT_NE(readGrandChild, nullptr);
  EXPECT_EQ(readGrandChild->Level, -7);
  EXPECT_EQ(target.Components(1).Name(), "Second");
  // What was read writes the same text again.
  EXPECT_EQ(ComponentToString(target), text);
}

TEST(StoredComponentText, NumbersTheTreeAfterWritingTheRootsOwnNumber) {
  TSample root;
  root.SetGUID("");
  root.SetUID(7);
  auto& a = root.InsertComponent(std::make_unique<TOther>());
  a.SetGUID("");
  a.InsertComponent(std::make_unique<TOther>()).SetGUID("");
  root.InsertComponent(std::make_unique<TOther>()).SetGUID("");

  EXPECT_EQ(ComponentToString(root),
            Lines({"object TSample", "  Count = 5", "  Enabled = False", "  Colour = clRed",
                   "  UID = 7", "  object TOther", "    Level = 0", "    UID = 1",
                   "    object TOther", "      Level = 0", "      UID = 2", "    end", "  end",
                   "  object TOther", "    Level = 0", "    UID = 3", "  end", "end"}));
  EXPECT_EQ(root.UID(), 0);
  EXPECT_EQ(root.GetChaildByUID(0), &root);
  EXPECT_EQ(root.GetChaildByUID(2), &a.Components(0));
  EXPECT_EQ(root.GetChaildByUID(3), &root.Components(1));
  EXPECT_EQ(root.GetChaildByUID(4), nullptr);
}

TEST(StoredComponentText, ReadsLooseSpacingCaseCodesJoinsAndHexadecimal) {
  const std::string text =
      "OBJECT   Renamed :  tsample\n"
      "count=$1F ENABLED = true\r\n"
      "  colour = CLGREEN\n"
      "  caption = 'one '#39'two'' '#13#10 +\n"
      "     'three' + #65\n"
      "  items.strings = ( 'a'\n 'b' + 'c'\n  #0 )\n"
      "  note = ''\n"
      "  uid = -$10\n"
      "  Object TOther Level = -3 END\n"
      "End\r\n\r\n";
  TSample sample;
  sample.Note = "old";
  StringToComponent(text, sample);
  EXPECT_EQ(sample.Name(), "Renamed");
  EXPECT_EQ(sample.Count, 31);
  EXPECT_TRUE(sample.Enabled);
  EXPECT_EQ(sample.Colour, TColour::clGreen);
  EXPECT_EQ(sample.Caption, "one 'two' \r\nthreeA");
  EXPECT_EQ(sample.Items, (TStrings{"a", "bc", std::string(1, '\0')}));
  EXPECT_EQ(sample.Note, "");
  EXPECT_EQ(sample.UID(), -16);
  ASSERT_EQ(sample.ComponentCount(), 1u);
  EXPECT_EQ(static_cast<TOther&>(sample.Components(0)).Level, -3);

  StringToComponent("object TSample Items.Strings = () end", sample);
  EXPECT_TRUE(sample.Items.empty());
}

TEST(StoredComponentText, ReadingChangesOnlyTheNamedPropertiesAndReplacesWholeLists) {
  TSample sample;
  sample.SetName("Kept");
  sample.Count = 8;
  sample.Caption = "kept";
  sample.Items = {"1", "2", "3"};
  const std::string guid = sample.GUID();
  StringToComponent(
      Lines({"object TOther", "  Enabled = True", "  Items.Strings = (", "    'only')", "end"}),
      sample);
  EXPECT_EQ(sample.Name(), "Kept");
  EXPECT_EQ(sample.GUID(), guid);
  EXPECT_EQ(sample.Count, 8);
  EXPECT_TRUE(sample.Enabled);
  EXPECT_EQ(sample.Caption, "kept");
  EXPECT_EQ(sample.Items, TStrings{"only"});
}

TEST(StoredComponentText, MalformedTextStopsWithTheLineAndKeepsWhatWasRead) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "Line 1: 'object' expected"},
      {"object TSample\r\n  Count 3\r\nend", "Line 2: '=' expected"},
      {"object TSample\r\n  Count = 3\r\n  Caption = 'abc\r\nend", "Line 3: Unterminated string"},
      {"object TSample\r\n  Count = 3\r\n", "Line 3: 'end' expected"},
      {"object TSample\r\n  Count = 3\r\n  Enabled = Yes\r\nend", "Line 3: Unknown value word Yes"},
      {"object TSample\r\n  Count = 3\r\n  Colour = clPink\r\nend",
       "Line 3: Unknown value word clPink"},
      {"object TSample\r\n  Count = 3\r\n  Missing = 1\r\nend",
       "Line 3: Property Missing does not exist"},
      {"object TSample\r\n  Count = 3\r\n  Items = ('a')\r\nend",
       "Line 3: Property Items does not exist"},
      {"object TSample\r\n  Count = 3\r\n  Caption.Strings = ('a')\r\nend",
       "Line 3: Property Caption.Strings does not exist"},
      {"object TSample\r\n  Count = 3\r\n  Enabled = 1\r\nend", "Line 3: Value word expected"},
      {"object TSample\r\n  Count = 3\r\n  Caption = 5\r\nend", "Line 3: String expected"},
      {"object TSample\r\n  Count = 3\r\n  Caption = 'a' +\r\nend", "Line 4: String expected"},
      {"object TSample\r\n  Count = 3\r\n  Enabled = 'True'\r\nend", "Line 3: Value word expected"},
      {"object TSample\r\n  Count = 3\r\n  Items.Strings = ('a'\r\nend", "Line 4: String expected"},
      {"object TSample\r\n  Count = 3\r\n  UID = 2147483648\r\nend",
       "Line 3: Integer out of range"},
      {"object TSample\r\n  Count = 3\r\n  UID = 99999999999999999999\r\nend",
       "Line 3: Integer out of range"},
      {"object TSample\r\n  Count = 3\r\n  Caption = #256\r\nend",
       "Line 3: Invalid character code"},
      {"object TSample\r\n  Count = 3\r\n  Caption = 'a'#\r\nend",
       "Line 3: Invalid character code"},
      {"object TSample\r\n  Count = 3\r\n  Caption = $\r\nend", "Line 3: Invalid number"},
      {"object TSample\r\n  Count = 3\r\n  object TMissing\r\n  end\r\nend",
       "Line 3: Class TMissing not found"},
      {"object TSample\r\n  Count = 3\r\nend\r\nobject TSample\r\nend",
       "Line 4: End of text expected"},
      {"object\r\n", "Line 2: Class name expected"},
  };
  for (const auto& c : cases) {
    TSample sample;
    sample.Count = 1;
    sample.Caption = "old";
    try {
      StringToComponent(c.text, sample);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EParserError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.text;
    }
    // A property read before the fault keeps its new value; the later ones keep their old.
    const bool countRead = c.text.find("Count = 3") != std::string::npos;
    EXPECT_EQ(sample.Count, countRead ? 3 : 1) << c.text;
    EXPECT_EQ(sample.Caption, "old") << c.text;
  }
}

TEST(StoredComponentText, RefusesNestingDeeperThanSixtyFourLevels) {
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i <= depth; ++i) text += "object TOther ";
    for (int i = 0; i <= depth; ++i) text += "end ";
    return text;
  };
  TSample sample;
  EXPECT_NO_THROW(StringToComponent(nested(64), sample));
  EXPECT_THROW(StringToComponent(nested(65), sample), EParserError);
}

TEST(StoredComponent, AssignCopiesByStreamingAndKeepsTargetValuesTheStreamOmits) {
  TSample source;
  source.SetName("Source");
  source.Count = 42;
  source.Enabled = true;
  source.Caption = "copied";
  source.InsertComponent(std::make_unique<TOther>()).SetName("Inner");

  TSample target;
  target.SetName("Target");
  target.Note = "kept";
  target.Items = {"kept"};
  target.InsertComponent(std::make_unique<TOther>()).SetName("Dropped");
  target.Assign(&source);

  EXPECT_EQ(target.Name(), "Source");
  EXPECT_EQ(target.GUID(), source.GUID());
  EXPECT_EQ(target.Count, 42);
  EXPECT_TRUE(target.Enabled);
  EXPECT_EQ(target.Caption, "copied");
  EXPECT_EQ(target.Note, "kept");
  EXPECT_EQ(target.Items, TStrings{"kept"});
  ASSERT_EQ(target.ComponentCount(), 1u);
  EXPECT_EQ(target.Components(0).Name(), "Inner");

  // An unnamed source leaves the target unnamed too.
  TSample unnamed;
  target.Assign(&unnamed);
  EXPECT_EQ(target.Name(), "");
  EXPECT_EQ(target.ComponentCount(), 0u);
}

TEST(StoredComponent, AssignFromNothingChangesNothingAndFromAnotherClassFails) {
  TSample target;
  target.Count = 3;
  target.Assign(nullptr);
  EXPECT_EQ(target.Count, 3);

  TOther other;
  try {
    target.Assign(&other);
    ADD_FAILURE() << "assigned across classes";
  } catch (const platform::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TSample");
  }
}

TEST(StoredComponent, CreationGivesANewGuidText) {
  TSample a, b;
  EXPECT_EQ(a.GUID().size(), 38u);
  EXPECT_EQ(a.GUID().front(), '{');
  EXPECT_EQ(a.GUID().back(), '}');
  EXPECT_NE(a.GUID(), b.GUID());
}

}  // namespace
