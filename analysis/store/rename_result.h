// What a rename of a model family came to, decided once by the model tree: the console shows
// a refusal's reason as it is, so the tree's verdict and the user's message cannot disagree.
//
// A plain value.
#pragma once

#include <string>

namespace orvane {

struct RenameResult {
  enum class Outcome {
    Renamed,      // the family has the new name, in memory and on disk
    Unchanged,    // an empty name, or the name the family has: nothing to do
    InvalidName,  // refused: the name cannot name a file of the store
    NameTaken,    // refused: some family, this one included, has that name ignoring case
    NotMoved,     // the family's folder or file could not be moved; nothing changed
  };

  Outcome outcome = Outcome::Unchanged;
  // The sentence for the user when the rename was refused or failed; empty otherwise.
  std::wstring reason;

  bool renamed() const noexcept { return outcome == Outcome::Renamed; }
};

}  // namespace orvane
