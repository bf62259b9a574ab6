/*
 * Keeps a tree of nodes over registered properties and builds each level only when it is opened.
 * toggle opens a node through expand or deletes its children, and printList and findLine walk the
 * tree in the same order, so a printed line number finds its node until the tree changes. print
 * does not look for replaced objects: call refresh first when a pointer may have changed. Nodes
 * keep pointers to the sets' properties, which must therefore stay alive while shown.
 */
#include "foundation/RTDebugger.h"

#include "foundation/Property.h"
#include "foundation/PropertySet.h"

#include <cstdio>

static PropertySet* pointedSet(const Property* property, int index) {
    return *(PropertySet**)property->getElement(index);
}

static const std::type_info* identityOf(PropertySet* set) {
    // PropertySet has virtual functions, so typeid gives the class of the actual object. This
    // reveals an object of another class built at the same address.
    return set ? &typeid(*set) : nullptr;
}

RTDebugger::RTDebugger(PropertySet* rootSet)
    : root(listProperties(rootSet)), names(100), types(50), values(300) {}

RTDebugger::~RTDebugger() {
    deleteList(root);
}

RTDebugger::ExpandednessNode* RTDebugger::newNode(Property* property, int index) {
    ExpandednessNode* node = new ExpandednessNode;
    node->property = property;
    node->set = nullptr;
    node->identity = nullptr;
    node->index = index;
    node->child = nullptr;
    node->next = nullptr;
    // Remembered at creation, so that refreshNode has something to compare with even if the node
    // was never opened.
    if (index >= 0 && property->getType() == Property::PS_POINTER) {
        node->set = pointedSet(property, index);
        node->identity = identityOf(node->set);
    }
    return node;
}

RTDebugger::ExpandednessNode* RTDebugger::listProperties(PropertySet* set) {
    if (!set)
        return nullptr;
    int count = 0;
    Property** properties = set->getProperties(count);
    ExpandednessNode* first = nullptr;
    // tail points to the link to fill next, which keeps registration order without a special case
    // for the first node.
    ExpandednessNode** tail = &first;
    for (int i = 0; i < count; ++i) {
        Property* p = properties[i];
        *tail = newNode(p, p->getArrayLength() >= 2 ? -1 : 0);
        tail = &(*tail)->next;
    }
    return first;
}

void RTDebugger::expand(ExpandednessNode* node) {
    Property* p = node->property;
    if (node->index == -1) {
        ExpandednessNode** tail = &node->child;
        for (int i = 0; i < p->getArrayLength(); ++i) {
            *tail = newNode(p, i);
            tail = &(*tail)->next;
        }
        return;
    }
    PropertySet* object = nullptr;
    if (p->getType() == Property::PS) {
        object = (PropertySet*)p->getElement(node->index);
    } else if (p->getType() == Property::PS_POINTER) {
        // Read again, because the pointer may have changed since the node was made.
        object = pointedSet(p, node->index);
        node->set = object;
        node->identity = identityOf(object);
    }
    // A plain value or a null pointer gives no children, so toggle returns false for it.
    node->child = listProperties(object);
}

void RTDebugger::deleteList(ExpandednessNode* list) {
    while (list) {
        // Saved before the node is deleted.
        ExpandednessNode* next = list->next;
        deleteList(list->child);
        delete list;
        list = next;
    }
}

void RTDebugger::refreshNode(ExpandednessNode* node) {
    Property* p = node->property;
    if (node->index >= 0 && p->getType() == Property::PS_POINTER) {
        PropertySet* now = pointedSet(p, node->index);
        // The children refer to properties of the former object, which may be gone, so they are
        // deleted without being followed.
        if (now != node->set || identityOf(now) != node->identity) {
            node->set = now;
            node->identity = identityOf(now);
            deleteList(node->child);
            node->child = nullptr;
            return;
        }
        refreshList(node->child);
    } else if (node->index == -1 || p->getType() == Property::PS) {
        // An array header or a set held in place has no pointer of its own to compare, but nodes
        // below it may.
        refreshList(node->child);
    }
}

void RTDebugger::refreshList(ExpandednessNode* list) {
    for (; list; list = list->next)
        refreshNode(list);
}

void RTDebugger::refresh() {
    refreshList(root);
}

RTDebugger::ExpandednessNode* RTDebugger::findLine(ExpandednessNode* list, int& line) {
    for (; list; list = list->next) {
        if (line == 0)
            return list;
        --line;
        if (ExpandednessNode* found = findLine(list->child, line))
            return found;
    }
    return nullptr;
}

bool RTDebugger::toggle(int line) {
    if (line < 0)
        return false;
    ExpandednessNode* node = findLine(root, line);
    if (!node)
        return false;
    if (node->child) {
        // Deletes the whole subtree, so nodes that were open inside it are closed when this one is
        // opened again.
        deleteList(node->child);
        node->child = nullptr;
        return true;
    }
    expand(node);
    return node->child != nullptr;
}

bool RTDebugger::edit(int line, const char* text) {
    if (line < 0)
        return false;
    ExpandednessNode* node = findLine(root, line);
    if (!node || node->index < 0)
        return false;
    if (!node->property->edit(node->index, text))
        return false;
    // The edit may have changed the pointer; children of the former object must go before anything
    // reads them.
    if (node->property->getType() == Property::PS_POINTER)
        refreshNode(node);
    return true;
}

void RTDebugger::printList(ExpandednessNode* list, int depth) {
    const int n = TextBuffer::LINE_CHARS;
    for (; list; list = list->next) {
        Property* p = list->property;
        int indent = 3 * depth;
        if (list->index == -1) {
            // The empty string padded to indent gives three blanks for each level.
            std::snprintf(names.allocateLine(), n, "%*s%s", indent, "", p->getName());
            std::snprintf(types.allocateLine(), n, "array of %ss", p->getTypeName());
            // An empty line keeps the three columns in step.
            values.allocateLine()[0] = 0;
        } else {
            if (p->getArrayLength() >= 2)
                std::snprintf(names.allocateLine(), n, "%*s%s[%d]", indent, "", p->getName(), list->index);
            else
                std::snprintf(names.allocateLine(), n, "%*s%s", indent, "", p->getName());
            std::snprintf(types.allocateLine(), n, "%s", p->getTypeName());
            p->toString(values.allocateLine(), n, list->index);
        }
        printList(list->child, depth + 1);
    }
}

int RTDebugger::print() {
    names.init();
    types.init();
    values.init();
    printList(root, 0);
    // Any column would do, since each node adds one line to all three.
    return names.getNumLines();
}
