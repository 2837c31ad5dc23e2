#include "ui/results/run_search.h"

// PLACEHOLDER: replaced by the results page's real search.
void RunSearch(std::string) {}
