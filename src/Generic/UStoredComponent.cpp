/*
 * Keeps a locked table of classes by upper-case name and implements the base object that owns
 * nested objects, numbers its tree and copies itself through text. Class descriptions form a chain
 * from derived to base: listing the properties goes base first, finding one by name goes derived
 * first. The text reader looks nested classes up in the table, so a class must be registered
 * before a text that nests it is read. Destroying an owner destroys what it owns.
 */
#include "Generic/UStoredComponent.h"

#include <map>
#include <mutex>

#include "Generic/UUtils.h"
#include "platform/Cp1252.h"

namespace UStoredComponent {
namespace {

// Registered classes by upper-case name. Registration runs from static initialisers of other
// files, so the map is created on first use.
struct TRegistry {
  std::mutex Lock;
  std::map<std::string, const TClassInfo*> Classes;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

TClassInfo::TClassInfo(std::string AName, const TClassInfo* AParent, TFactory ACreate,
                       std::vector<TPropertyInfo> AProperties)
    : FName(std::move(AName)),
      FParent(AParent),
      FCreate(std::move(ACreate)),
      FProperties(std::move(AProperties)) {}

std::vector<const TPropertyInfo*> TClassInfo::AllProperties() const {
  std::vector<const TPropertyInfo*> all;
  if (FParent != nullptr) all = FParent->AllProperties();
  for (const TPropertyInfo& p : FProperties) all.push_back(&p);
  return all;
}

const TPropertyInfo* TClassInfo::FindProperty(std::string_view AName) const {
  // The search starts at this class and moves up, so a property here hides one of the same name in
  // a base.
  for (const TClassInfo* c = this; c != nullptr; c = c->FParent)
    for (const TPropertyInfo& p : c->FProperties)
      if (platform::SameTextAscii(p.Name, AName)) return &p;
  return nullptr;
}

void RegisterClass(const TClassInfo& AClass) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  // emplace leaves an existing entry alone, so comparing addresses tells a repeat of the same
  // class from a clash of names.
  auto [it, added] = r.Classes.emplace(platform::UpperCaseAscii(AClass.Name()), &AClass);
  if (!added && it->second != &AClass)
    throw platform::Exception("A class named " + AClass.Name() + " is already registered");
}

const TClassInfo* FindClass(std::string_view AName) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  auto it = r.Classes.find(platform::UpperCaseAscii(AName));
  return it == r.Classes.end() ? nullptr : it->second;
}

const TClassInfo& TStoredComponent::StaticClassInfo() {
  static const TClassInfo info("TStoredComponent", nullptr,
                               [] { return std::make_unique<TStoredComponent>(); },
                               {StringProperty("GUID", &TStoredComponent::FGUID)});
  return info;
}

TStoredComponent::TStoredComponent() : FGUID(UUtils::GenerateGUID()) {}

TStoredComponent::~TStoredComponent() = default;

TStoredComponent& TStoredComponent::InsertComponent(std::unique_ptr<TStoredComponent> AComponent) {
  AComponent->FOwner = this;
  FComponents.push_back(std::move(AComponent));
  // The list holds pointers, so this reference stays valid when the list grows.
  return *FComponents.back();
}

void TStoredComponent::DestroyComponents() {
  FComponents.clear();
}

void TStoredComponent::Assign(TStoredComponent* ASource) {
  if (ASource == nullptr) return;
  if (&ASource->ClassInfo() != &ClassInfo())
    throw platform::EConvertError("Cannot assign a " + ASource->ClassName() + " to a " +
                                  ClassName());
  DestroyComponents();
  UUtils::StringToComponent(UUtils::ComponentToString(*ASource), *this);
  // An empty name is not written to the text, so without this line an unnamed source would leave
  // the old name here.
  FName = ASource->FName;
}

void TStoredComponent::NormalizeChailds(std::int32_t& ACounter) {
  // Counting from 0, a root owning A and B, with A owning A1, gets 0, A gets 1, A1 2 and B 3; the
  // counter ends at 4.
  FUID = ACounter++;
  for (auto& child : FComponents) child->NormalizeChailds(ACounter);
}

TStoredComponent* TStoredComponent::GetChaildByUID(std::int32_t AUID) {
  if (FUID == AUID) return this;
  for (auto& child : FComponents)
    if (TStoredComponent* found = child->GetChaildByUID(AUID)) return found;
  return nullptr;
}

}  // namespace UStoredComponent
