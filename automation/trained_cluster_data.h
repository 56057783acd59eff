// Where the trained data that classification schemas keep lies: recordsets saved as
// "<dataVariety>-<clusterKey>.xmldata", in the model folder for the whole-model key
// ("Quest-Model" in any case) and in the family's folder for any other key.
//
// The two names become part of a file name only when they are plain names: a separator ('/'
// or '\\'), ".." or a control character throws std::runtime_error naming the text, so no key
// can reach outside the folder. A null text counts as empty. The family is looked up only for
// cluster keys (findModelFamily, with its error for an unknown family).
// Stateless; thread-safe as far as the family opener is.
#pragma once

#include <string>

namespace orvane {

// The full path of the file of (clusterKey, dataVariety) for the Model named modelName.
std::wstring trainedClusterDataPath(const std::wstring& modelFolder, const std::wstring& modelName,
                                    const std::wstring& clusterKey, const std::wstring& dataVariety);

// True for the whole-model key, compared ignoring case.
bool isWholeModelKey(const std::wstring& clusterKey);

}  // namespace orvane
