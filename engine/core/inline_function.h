#pragma once
// A function object for the reflection tables (reflect.h): it holds a small callable whose
// captures are plain values (member pointers, pointers, numbers) inside itself, copies it as
// bytes and calls it through one function pointer. std::function keeps, for every callable it
// is given, a manager function and a run-time type record with the callable's long name; the
// tables hold five callables for each field of each behaviour, and those records were a sixth
// of the shipped program.
//
//   InlineFunction<int(int)> scaled = [k = 2](int x) { return k * x; };
//   scaled(4) == 8;
//
// A callable that captures more than kCapacity bytes, or anything that is not trivially copied
// (a std::string, a shared_ptr), does not compile: capture a pointer to what outlives the table.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace glyph {

template <class Signature>
class InlineFunction;

template <class R, class... Args>
class InlineFunction<R(Args...)> {
public:
    static constexpr std::size_t kCapacity = 3 * sizeof(void*);

    InlineFunction() = default;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFunction>>>
    InlineFunction(F f) : call_(&invoke<F>) {   // NOLINT: converts like std::function
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "an InlineFunction's captures must be plain values");
        static_assert(sizeof(F) <= kCapacity && alignof(F) <= alignof(void*), "an InlineFunction's captures are too large");
        ::new (static_cast<void*>(storage_)) F(std::move(f));
    }

    R operator()(Args... args) const { return call_(storage_, std::forward<Args>(args)...); }
    explicit operator bool() const { return call_ != nullptr; }

private:
    template <class F>
    static R invoke(const unsigned char* storage, Args... args) {
        return (*std::launder(reinterpret_cast<const F*>(storage)))(std::forward<Args>(args)...);
    }

    alignas(void*) unsigned char storage_[kCapacity] = {};
    R (*call_)(const unsigned char*, Args...) = nullptr;
};

} // namespace glyph
