#pragma once

#include "foundation/TextBuffer.h"

#include <typeinfo>

class Property;
class PropertySet;

// Shows an object that derives from PropertySet as an expandable tree in
// three text columns (name, type, value). Lines are counted over the visible
// nodes depth first from 0; toggling a line opens or closes its node, and
// editing a line writes the text back into the member.
class RTDebugger {
public:
    struct ExpandednessNode {
        Property* property;
        // For a node that stands for a pointed-to property set: that set and
        // its class at the time of expansion, so that a changed object shows.
        PropertySet* set;
        const std::type_info* identity;
        int index; // element index, -1 for an array header
        ExpandednessNode* child;
        ExpandednessNode* next;
    };

    explicit RTDebugger(PropertySet* root);
    ~RTDebugger();
    RTDebugger(const RTDebugger&) = delete;
    RTDebugger& operator=(const RTDebugger&) = delete;

    // Fills the three columns, one line a visible node; the number of lines.
    int print();
    TextBuffer& getNameColumn() { return names; }
    TextBuffer& getTypeColumn() { return types; }
    TextBuffer& getValueColumn() { return values; }

    // Closes an open node (true) or opens a closed one (true when it has
    // children); false when no node is on that line.
    bool toggle(int line);
    // Writes the value of the node on that line; false for no node or an array header.
    bool edit(int line, const char* text);
    // Closes nodes whose pointed-to object was replaced.
    void refresh();
    void dump() {}

private:
    static ExpandednessNode* newNode(Property* property, int index);
    static ExpandednessNode* listProperties(PropertySet* set);
    static void expand(ExpandednessNode* node);
    static void deleteList(ExpandednessNode* list);
    static void refreshList(ExpandednessNode* list);
    static void refreshNode(ExpandednessNode* node);
    ExpandednessNode* findLine(ExpandednessNode* list, int& line);
    void printList(ExpandednessNode* list, int depth);

    ExpandednessNode* root;
    TextBuffer names;
    TextBuffer types;
    TextBuffer values;
};
