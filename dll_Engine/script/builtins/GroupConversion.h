#pragma once

class Group;
class VCollection;

// Between a world Group of handles and a script entity collection; neither
// clears its target first. The collection gets copies of its own.
void convertEntityCollectionToGroup(Group* group, const VCollection* collection);
void convertGroupToEntityCollection(VCollection* collection, Group* group);
