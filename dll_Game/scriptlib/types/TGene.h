#pragma once

#include "script/values/TWord.h"

// Script type Gene: a gene record (its operations come with the genes; a word stands in). Least form; its
// value operations and elements are the base's until the script library fills them in.
class TGene : public TWord {};
