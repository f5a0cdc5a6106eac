// Reads arbitrary bytes as component text. Whatever reads without error must write a text that
// reads back into the same object and writes the same text again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Generic/UStoredComponent.h"
#include "Generic/UUtils.h"

namespace {

using namespace UStoredComponent;

enum class TMode { mdOne, mdTwo, mdThree };

// Starts with every string empty, the GUID too: an empty value is not written, so a value that
// was not empty at creation could not come back through the text.
class TFuzzed : public TStoredComponent {
 public:
  TFuzzed() { SetGUID(""); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info(
        "TFuzzed", &TStoredComponent::StaticClassInfo(), [] { return std::make_unique<TFuzzed>(); },
        {IntegerProperty("Count", &TFuzzed::Count), BooleanProperty("Flag", &TFuzzed::Flag),
         EnumerationProperty("Mode", &TFuzzed::Mode, {"mdOne", "mdTwo", "mdThree"}),
         StringProperty("Text", &TFuzzed::Text), StringListProperty("Lines", &TFuzzed::Lines)});
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  std::int32_t Count = 0;
  bool Flag = false;
  TMode Mode = TMode::mdOne;
  std::string Text;
  TStrings Lines;
};

[[maybe_unused]] const bool kRegistered = (RegisterClass(TFuzzed::StaticClassInfo()), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  TFuzzed object;
  try {
    UUtils::StringToComponent(std::string_view(reinterpret_cast<const char*>(data), size), object);
  } catch (const EParserError&) {
    return 0;
  }
  const std::string text = UUtils::ComponentToString(object);
  TFuzzed copy;
  UUtils::StringToComponent(text, copy);
  if (UUtils::ComponentToString(copy) != text) std::abort();
  return 0;
}
