/*
 * Builds TreeXML documents from SimpleXML callbacks and frees them. LoadFromString points tree and
 * current at the target while Parse runs. Start elements add a child and make it current, end
 * elements step back to the parent, and text lands on current. Both pointers are cleared
 * afterwards, so callbacks outside a load return false. Empty and GetAllNodes both walk the tree
 * with an explicit stack instead of recursion.
 */
#include "engine/foundation/tree_xml.h"

#include <new>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"

namespace KX {

TreeXMLNode::~TreeXMLNode() {
    Empty();
}

void TreeXMLNode::Empty() {
    // Every descendant is detached from its parent before it is deleted, so
    // each deletion finds no children and the depth of the tree never turns
    // into depth of the call stack.
    Array<TreeXMLNode*, DeletePolicy_NoDelete> pending;
    // The root's children are moved to the work list and the root's own list is reset, so nothing
    // is reached twice.
    for (TreeXMLNode* child : children)
        pending.Add(child);
    children.Reset();
    while (pending.Count() > 0) {
        TreeXMLNode* node = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        for (TreeXMLNode* child : node->children)
            pending.Add(child);
        // Resetting before delete means the node's destructor, which calls Empty, finds no
        // children to free.
        node->children.Reset();
        delete node;
    }
    children.Clear();
    attributes.Clear();
    text.Clear();
}

const TString& TreeXMLNode::GetAttributeText(const char* name) const {
    return GetAttributeText(GenerateHashFromString(name));
}

const TString& TreeXMLNode::GetAttributeText(u32 hash) const {
    for (const TreeXMLAttribute* attribute : attributes)
        if (attribute->name_hash == hash)
            return attribute->value;
    return TString::EmptyString();
}

u32 TreeXMLNode::GetAttributeHash(u32 hash) const {
    for (const TreeXMLAttribute* attribute : attributes)
        if (attribute->name_hash == hash)
            return attribute->value_hash;
    return 0;
}

u32 TreeXMLNode::GetAllNodes(Predicate predicate, Array<TreeXMLNode*, DeletePolicy_NoDelete>& out,
                             const char* name, bool recursive) {
    if (!predicate)
        return 0;
    // Hashed once here and handed to every predicate call, so ByTag compares integers only.
    u32 hash = GenerateHashFromString(name);
    u32 found = 0;
    // Depth-first in document order with an explicit stack of nodes still to
    // visit (pushed in reverse so the first child comes off first).
    Array<TreeXMLNode*, DeletePolicy_NoDelete> pending;
    for (u32 i = children.Count(); i > 0; --i)
        pending.Add(children[i - 1]);
    while (pending.Count() > 0) {
        TreeXMLNode* node = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        // A node counts as found only when out could store it.
        if (predicate(*node, name, hash) && out.Add(node))
            ++found;
        if (recursive)
            for (u32 i = node->children.Count(); i > 0; --i)
                pending.Add(node->children[i - 1]);
    }
    return found;
}

bool ByTag(const TreeXMLNode& node, const char*, u32 name_hash) {
    return node.name_hash == name_hash;
}

bool TreeXMLParser::Load(TreeXML& target, const char* path, PathID id) {
    // Emptied first so a failed load leaves no earlier content behind.
    target.Empty();
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!LoadFile(path, data, size, id, true))
        return false;
    bool parsed = LoadFromString(target, reinterpret_cast<const char*>(data));
    delete[] data;
    return parsed;
}

bool TreeXMLParser::LoadFromString(TreeXML& target, const char* text) {
    target.Empty();
    // The root is current, so top elements become its children.
    tree = &target;
    current = &target;
    bool parsed = Parse(text);
    tree = nullptr;
    current = nullptr;
    return parsed;
}

bool TreeXMLParser::DoStartElement(const TString& name, const StringPairs& element_attributes) {
    if (!current)
        return false;
    TreeXMLNode* node = new (std::nothrow) TreeXMLNode;
    if (!node)
        return false;
    node->name_hash = GenerateHashFromString(name.c_str());
    for (const StringPairs_Entry* entry : element_attributes) {
        TreeXMLAttribute* attribute = new (std::nothrow) TreeXMLAttribute;
        if (!attribute)
            break;
        attribute->name_hash = GenerateHashFromString(entry->name.c_str());
        attribute->value_hash = GenerateHashFromString(entry->value.c_str());
        attribute->value = entry->value;
        if (!node->attributes.Add(attribute))
            delete attribute;
    }
    // On failure AddChild has already destroyed the node, and the parse stops.
    if (!current->AddChild(node))
        return false;
    current = node;
    return true;
}

bool TreeXMLParser::DoEndElement(const TString&) {
    if (!current)
        return false;
    // Top elements have the tree as parent; only an end element with the root current finds no
    // parent and stays at the root.
    current = current->parent ? current->parent : tree;
    return true;
}

bool TreeXMLParser::DoText(const TString& text) {
    if (!current)
        return false;
    // Replaces instead of appending, so only the last text inside an element survives.
    current->text = text;
    return true;
}

}  // namespace KX
