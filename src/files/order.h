#pragma once
// The order in which the lists show names.

#include <string>
#include <vector>

namespace files {

// Sorts names as the lists show them: by their case-folded text, then by
// their bytes so that the order is total. Names in ASCII fold letter by
// letter; the others go through Unicode's case folding.
void SortNames(std::vector<std::string>& names);

}  // namespace files
