#pragma once
// Depth-first walk of a model's node hierarchy, children in key order. A node is taken once at
// most and the walk keeps its own stack, so a damaged file whose parent names loop, repeat or nest
// very deep cannot make it run away. Models built from files of one hierarchy make their frames
// and their animation tracks in this same order.
#include "geometry/model_db.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class CDbNodeWalk {
public:
    explicit CDbNodeWalk(const CModelDbContent &content) {
        for (const auto &[key, node] : content.nodes)
            children_[node.parentName].push_back(&node);
    }

    // `visit(node, true)`, then `visit(n, false)` for every node of its subtree.
    template <class Visit> void Root(const DbNode &node, Visit &&visit) {
        if (!visited_.insert(&node).second)
            return;
        visit(node, true);
        Children(node.name, visit);
    }

    // `visit(n, false)` for every node below the given parent name.
    template <class Visit> void Children(const std::string &parentName, Visit &&visit) {
        std::vector<std::pair<const List *, size_t>> stack;
        if (const List *first = ChildrenOf(parentName))
            stack.push_back({first, 0});
        while (!stack.empty()) {
            auto &[list, index] = stack.back();
            if (index == list->size()) {
                stack.pop_back();
                continue;
            }
            const DbNode *node = (*list)[index++];
            if (!visited_.insert(node).second)
                continue;
            visit(*node, false);
            if (const List *next = ChildrenOf(node->name))
                stack.push_back({next, 0});
        }
    }

private:
    using List = std::vector<const DbNode *>;

    const List *ChildrenOf(const std::string &name) const {
        auto found = children_.find(name);
        return found == children_.end() ? nullptr : &found->second;
    }

    DbMap<List> children_;
    std::set<const DbNode *> visited_;
};
