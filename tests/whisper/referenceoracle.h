#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillora::test {

// Runs whisper_reference.py (numpy) when python3 with numpy is installed; nullopt otherwise.
bool referenceOracleAvailable();
// A run that takes longer than `timeoutSeconds` counts as failed.
bool runReferenceOracle(const std::vector<std::string> &arguments, int timeoutSeconds = 120);

std::vector<float> readFloats(const std::string &path);
void writeFloats(const std::string &path, const std::vector<float> &values);

} // namespace quillora::test
