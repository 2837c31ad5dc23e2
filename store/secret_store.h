// Secrets (passwords, tokens) by name: in the Secret Service when one answers
// on the session bus, else in a file only the user may read
// ($XDG_CONFIG_HOME/sonabri/secrets, mode 0600). Never in the settings file,
// a log or a trace line. Each call may wait on the bus: work items only.
#pragma once
#include <optional>
#include <string>

enum class SecretPlace { SecretService, File };

// Where a secret stored now would go (asks the bus, a second at most).
SecretPlace WhereSecretsGo();
// "系统密钥环" or "仅限本人读取的文件": for the settings page.
const char* SecretPlaceText(SecretPlace place);

// Replaces the secret of that name; false when it could not be kept.
bool StoreSecret(const std::string& name, const std::string& secret);
// The secret, or nothing when none is kept.
std::optional<std::string> LookupSecret(const std::string& name);
// True when none of that name is kept any more.
bool ForgetSecret(const std::string& name);

// The fallback file's path (for tests and the settings page's note).
std::string SecretFilePath();
