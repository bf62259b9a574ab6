#pragma once

#include "script/values/TResource.h"

// Script type PartyColor: a colour of the match's party palette. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TPartyColor : public TResource {};
