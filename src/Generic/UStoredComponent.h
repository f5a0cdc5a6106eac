#pragma once
// The base of the settings objects: an identity text, a tree number that travels with the object
// when it is streamed, nested streaming of the stored objects it owns, and a copy that works by
// streaming. The text form itself is written and read by UUtils::ComponentToString and
// UUtils::StringToComponent.
//
// Streaming knows a class through its TClassInfo: its name, its parent, its published properties
// in declaration order and how to create one. A class that the reader must be able to create as a
// nested object is registered by name with RegisterClass.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Errors.h"

namespace UStoredComponent {

class TStoredComponent;

// A string list property: the lines, in order.
using TStrings = std::vector<std::string>;

// The kinds of published property that streaming handles.
enum class TPropertyKind { Integer, Boolean, Enumeration, String, StringList };

// A property value on its way to or from the text: Integer and Enumeration carry a number (the
// ordinal for an enumeration), Boolean a bool, String the text, StringList the lines.
using TPropertyValue = std::variant<std::int32_t, bool, std::string, TStrings>;

struct TPropertyInfo {
  std::string Name;
  TPropertyKind Kind;
  std::vector<std::string> EnumNames;  // Enumeration: the value words, by ordinal
  std::function<TPropertyValue(const TStoredComponent&)> Get;
  std::function<void(TStoredComponent&, TPropertyValue)> Set;
};

// Published properties bound to fields of a class C (private fields are reachable from C's own
// StaticClassInfo).
template <class C>
TPropertyInfo IntegerProperty(std::string AName, std::int32_t C::*AField) {
  return {std::move(AName),
          TPropertyKind::Integer,
          {},
          [AField](const TStoredComponent& c) -> TPropertyValue {
            return static_cast<const C&>(c).*AField;
          },
          [AField](TStoredComponent& c, TPropertyValue v) {
            static_cast<C&>(c).*AField = std::get<std::int32_t>(v);
          }};
}

template <class C>
TPropertyInfo BooleanProperty(std::string AName, bool C::*AField) {
  return {std::move(AName),
          TPropertyKind::Boolean,
          {},
          [AField](const TStoredComponent& c) -> TPropertyValue {
            return static_cast<const C&>(c).*AField;
          },
          [AField](TStoredComponent& c, TPropertyValue v) {
            static_cast<C&>(c).*AField = std::get<bool>(v);
          }};
}

template <class C>
TPropertyInfo StringProperty(std::string AName, std::string C::*AField) {
  return {std::move(AName),
          TPropertyKind::String,
          {},
          [AField](const TStoredComponent& c) -> TPropertyValue {
            return static_cast<const C&>(c).*AField;
          },
          [AField](TStoredComponent& c, TPropertyValue v) {
            static_cast<C&>(c).*AField = std::get<std::string>(std::move(v));
          }};
}

// The object keeps its own list; reading copies the file's lines into it.
template <class C>
TPropertyInfo StringListProperty(std::string AName, TStrings C::*AField) {
  return {std::move(AName),
          TPropertyKind::StringList,
          {},
          [AField](const TStoredComponent& c) -> TPropertyValue {
            return static_cast<const C&>(c).*AField;
          },
          [AField](TStoredComponent& c, TPropertyValue v) {
            static_cast<C&>(c).*AField = std::get<TStrings>(std::move(v));
          }};
}

// ANames are the value words of E in ordinal order, starting at 0.
template <class C, class E>
TPropertyInfo EnumerationProperty(std::string AName, E C::*AField,
                                  std::vector<std::string> ANames) {
  return {std::move(AName), TPropertyKind::Enumeration, std::move(ANames),
          [AField](const TStoredComponent& c) -> TPropertyValue {
            return static_cast<std::int32_t>(static_cast<const C&>(c).*AField);
          },
          [AField](TStoredComponent& c, TPropertyValue v) {
            static_cast<C&>(c).*AField = static_cast<E>(std::get<std::int32_t>(v));
          }};
}

class TClassInfo {
 public:
  using TFactory = std::function<std::unique_ptr<TStoredComponent>()>;

  TClassInfo(std::string AName, const TClassInfo* AParent, TFactory ACreate,
             std::vector<TPropertyInfo> AProperties);

  const std::string& Name() const { return FName; }
  const TClassInfo* Parent() const { return FParent; }
  std::unique_ptr<TStoredComponent> Create() const { return FCreate(); }

  // Every published property, the base class's first, each class's in declaration order.
  std::vector<const TPropertyInfo*> AllProperties() const;
  // A published property of this class or a base, by name without regard to ASCII case.
  const TPropertyInfo* FindProperty(std::string_view AName) const;

 private:
  std::string FName;
  const TClassInfo* FParent;
  TFactory FCreate;
  std::vector<TPropertyInfo> FProperties;
};

// Makes a class known to the reader by its name (compared without regard to ASCII case).
// Registering the same class again does nothing; another class under a taken name is refused.
void RegisterClass(const TClassInfo& AClass);
const TClassInfo* FindClass(std::string_view AName);

// The text form could not be read: the message names the line and the problem.
class EParserError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

class TStoredComponent {
 public:
  // A new GUID text is set; UID starts at 0.
  TStoredComponent();
  virtual ~TStoredComponent();
  TStoredComponent(const TStoredComponent&) = delete;
  TStoredComponent& operator=(const TStoredComponent&) = delete;

  static const TClassInfo& StaticClassInfo();
  // Every class that streams overrides this with its own StaticClassInfo.
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const std::string& ClassName() const { return ClassInfo().Name(); }

  const std::string& Name() const { return FName; }
  void SetName(std::string AName) { FName = std::move(AName); }
  const std::string& GUID() const { return FGUID; }
  void SetGUID(std::string AGUID) { FGUID = std::move(AGUID); }
  std::int32_t UID() const { return FUID; }
  void SetUID(std::int32_t AUID) { FUID = AUID; }

  // The stored components this one owns, in ownership order; they are written as nested objects.
  TStoredComponent* Owner() const { return FOwner; }
  size_t ComponentCount() const { return FComponents.size(); }
  TStoredComponent& Components(size_t AIndex) const { return *FComponents.at(AIndex); }
  TStoredComponent& InsertComponent(std::unique_ptr<TStoredComponent> AComponent);
  void DestroyComponents();

  // Copies ASource by streaming it into this object, after destroying what this object owns.
  // No source changes nothing; a source of another class raises platform::EConvertError.
  // Writing numbers the source's tree (see NormalizeChailds).
  virtual void Assign(TStoredComponent* ASource);
  // Runs after the reader has filled this object and its nested objects.
  virtual void Loaded() {}

  // Numbers this object and then its stored children, depth first, from ACounter upward.
  void NormalizeChailds(std::int32_t& ACounter);
  // This object or the first of its stored children, depth first, with that UID; or none.
  TStoredComponent* GetChaildByUID(std::int32_t AUID);

 private:
  std::string FName;
  std::string FGUID;
  std::int32_t FUID = 0;
  TStoredComponent* FOwner = nullptr;
  std::vector<std::unique_ptr<TStoredComponent>> FComponents;
};

}  // namespace UStoredComponent
