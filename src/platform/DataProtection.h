#pragma once
// Per-user protection of stored secrets (the site log-in and proxy passwords of a session).
// A protected value is Base64 of nonce, AES-256-GCM cipher text and tag, under a random key kept
// in a key file only the user can read: $QUARNEL_HOME/.key when QUARNEL_HOME is set, else
// ~/.config/quarnel/key.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path ProtectionKeyFile();

// Seals a clear text; throws platform::Exception when no key can be made or read.
std::string ProtectText(std::string_view clear);

// Opens a protected value. A value that does not open (a password stored before protection, or
// under another key) is the password itself and comes back unchanged.
std::string UnprotectText(std::string_view stored);

std::string Base64Encode(std::string_view bytes);
// False when the text is not Base64.
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace platform
