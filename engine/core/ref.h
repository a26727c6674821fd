#pragma once
// Live references between scene objects and components. A reference to something that was
// removed reads as empty; using an empty reference throws MissingReference, which the engine
// catches around every handler: the rest of that handler is skipped and the game goes on.
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace glyph {

class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : p_(p) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : p_(other.weak()), name_(other.name()) {}

    // Keeps the field name this reference was declared as, for the diagnostic line.
    Ref(const Ref& other) : p_(other.p_), name_(other.name_) {}
    // An empty reference that already knows its name: the static instances of singletons
    // ("GameManager.Instance"), which no reflected field names.
    static Ref named(const char* name) {
        Ref r;
        r.name_ = name;
        return r;
    }
    Ref& operator=(const Ref& other) {
        p_ = other.p_;
        if (!name_) name_ = other.name_;
        return *this;
    }

    T* get() const { return p_.lock().get(); }
    bool alive() const { return !p_.expired(); }
    explicit operator bool() const { return alive(); }

    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }
    T& deref() const {
        T* p = get();
        if (!p) throw MissingReference(name_ ? std::string(name_) : std::string("a reference"));
        return *p;
    }

    void reset() { p_.reset(); }
    const std::weak_ptr<T>& weak() const { return p_; }
    std::shared_ptr<T> lock() const { return p_.lock(); }

    const char* name() const { return name_; }
    void setName(const char* name) { name_ = name; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::weak_ptr<T> p_;
    const char* name_ = nullptr;
};

// Dereferences a raw pointer that may be null, with the same containment as Ref.
template <class T>
T& need(T* p, const char* what) {
    if (!p) throw MissingReference(what);
    return *p;
}

} // namespace glyph
