// The doubly linked lists of the set-up data (protocolInfo strings, change callbacks): nodes
// with next and previous links, and callback nodes {callback, userData, next, previous}. The
// callers hold whatever lock guards their list.
#ifndef PIRL_NODE_LIST_INTERNAL_H
#define PIRL_NODE_LIST_INTERNAL_H

#include <new>

namespace pirldms
{

// Links node after last, or as the head when last is null.
template <class Node> void pirlNodeListAppend(Node*& head, Node* last, Node* node)
{
    if (last == nullptr) {
        head = node;
    } else {
        last->next = node;
    }
}

// Unlinks n; the caller frees it.
template <class Node> void pirlNodeListUnlink(Node*& head, Node* n)
{
    if (n->previous != nullptr) {
        n->previous->next = n->next;
    } else {
        head = n->next;
    }
    if (n->next != nullptr) {
        n->next->previous = n->previous;
    }
}

// Deletes every node (what they point to is not theirs).
template <class Node> void pirlCallbackListClear(Node*& head)
{
    while (head != nullptr) {
        Node* next = head->next;
        delete head;
        head = next;
    }
}

// Appends {fn, userData}; -1 when fn is already listed or without memory, else 0.
template <class Node, class Fn> int pirlCallbackListAdd(Node*& head, Fn fn, void* userData)
{
    Node* last = nullptr;
    for (Node* n = head; n != nullptr; n = n->next) {
        if (n->callback == fn) {
            return -1;
        }
        last = n;
    }
    Node* node = new (std::nothrow) Node{fn, userData, nullptr, last};
    if (node == nullptr) {
        return -1;
    }
    pirlNodeListAppend(head, last, node);
    return 0;
}

// Unlinks and deletes the node of fn; 0, or -1 when fn is not listed.
template <class Node, class Fn> int pirlCallbackListRemove(Node*& head, Fn fn)
{
    for (Node* n = head; n != nullptr; n = n->next) {
        if (n->callback == fn) {
            pirlNodeListUnlink(head, n);
            delete n;
            return 0;
        }
    }
    return -1;
}

} // namespace pirldms

#endif
