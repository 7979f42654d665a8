// KX::TreeXML — an XML document read into a tree of nodes.
//
// TreeXMLParser reads a file with the SimpleXML reader and builds one
// TreeXMLNode per element under the tree's root node, which stands for the
// document itself (it has no name). Every node owns its children; deleting a
// node deletes its whole subtree, without recursion, so a deeply nested
// document cannot exhaust the stack. Names are kept as hashes
// (GenerateHashFromString of the exact text). Main thread only.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// A node with a parent and owned children, the children kept in order and
// destroyed by `DeletePolicy` with the node.
template <typename Node, typename DeletePolicy>
class Tree {
public:
    Tree() = default;
    virtual ~Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Makes `child` the last child. Returns false when the storage cannot
    // grow; the child is then destroyed by the policy.
    bool AddChild(Node* child) {
        child->parent = static_cast<Node*>(this);
        if (children.Add(child))
            return true;
        DeletePolicy::Destroy(child);
        return false;
    }

    Node* parent = nullptr;  // null for a root
    Array<Node*, DeletePolicy> children;
};

// One attribute of a node.
struct TreeXMLAttribute {
    u32 name_hash = 0;   // GenerateHashFromString of the attribute name
    u32 value_hash = 0;  // GenerateHashFromString of the value
    TString value;
};

class TreeXMLNode : public Tree<TreeXMLNode, DeletePolicy_Delete> {
public:
    TreeXMLNode() = default;
    // Deletes the subtree iteratively.
    ~TreeXMLNode() override;

    // The value of the first attribute named `name` (or whose name hash is
    // `name_hash`); the shared empty string when there is none. The
    // reference lives as long as the node.
    const TString& GetAttributeText(const char* name) const;
    const TString& GetAttributeText(u32 name_hash) const;
    // The hash of the value of the first attribute whose name hash is
    // `name_hash`; 0 when there is none.
    u32 GetAttributeHash(u32 name_hash) const;

    // Decides whether a node is wanted; `name` and `name_hash` are passed on
    // from GetAllNodes unchanged.
    using Predicate = bool (*)(const TreeXMLNode& node, const char* name, u32 name_hash);

    // Appends to `out` every child (with `recursive`, every descendant, in
    // document order) for which `predicate(node, name, hash of name)` is true.
    // Returns how many were appended. The pointers live as long as the nodes.
    u32 GetAllNodes(Predicate predicate, Array<TreeXMLNode*, DeletePolicy_NoDelete>& out,
                    const char* name, bool recursive);

    // Deletes every child (and so the whole subtree) and every attribute, and
    // empties the text. The node keeps its name and parent.
    void Empty();

    u32 name_hash = 0;  // GenerateHashFromString of the element name
    TString text;       // the last text read inside the element
    Array<TreeXMLAttribute*, DeletePolicy_Delete> attributes;  // document order
};

// Whether `node`'s name hash is `name_hash` (the predicate that selects
// elements by name).
bool ByTag(const TreeXMLNode& node, const char* name, u32 name_hash);

// A whole document: the root node, whose children are the top elements.
class TreeXML : public TreeXMLNode {};

// Reads a file into a TreeXML.
//
// Each start element becomes a new last child of the current node and the
// current node itself; each end element makes its parent current (the root
// when there is none); text replaces the current node's text. Conditional
// sections are not interpreted: "os" elements are nodes like any other.
class TreeXMLParser : public SimpleXML {
public:
    // Empties `tree`, reads the whole file `path` (relative to the base of
    // `id`; by default `path` is complete) and parses it into `tree`. False,
    // with `tree` empty, when the file is missing or empty.
    bool Load(TreeXML& tree, const char* path, PathID id = PathID::AsIs);
    // Empties `tree` and parses `text` into it. False for a null text.
    bool LoadFromString(TreeXML& tree, const char* text);

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;
    bool DoText(const TString& text) override;

private:
    TreeXML* tree = nullptr;
    TreeXMLNode* current = nullptr;
};

}  // namespace KX
