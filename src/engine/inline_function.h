#pragma once
// A callable kept inside the object that holds it, never on the heap: for the small lambdas the
// engine keeps per component (an animator's tweens), which are made with every copy of a
// template. A lambda whose captures do not fit is a compile error, not a hidden allocation.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace mv {

template <class Signature, std::size_t Capacity = 32> class InlineFunction;

template <class R, class... Args, std::size_t Capacity> class InlineFunction<R(Args...), Capacity> {
  public:
    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {} // NOLINT: as std::function

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InlineFunction> &&
                                       std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction(F&& f) { // NOLINT: implicit, as std::function
        static_assert(sizeof(D) <= Capacity, "the captures do not fit: capture less");
        static_assert(alignof(D) <= alignof(std::max_align_t));
        ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
        ops_ = &kOps<D>;
    }

    InlineFunction(const InlineFunction& other) { copyFrom(other); }
    InlineFunction(InlineFunction&& other) noexcept { moveFrom(other); }
    InlineFunction& operator=(const InlineFunction& other) {
        if (this != &other) {
            reset();
            copyFrom(other);
        }
        return *this;
    }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            reset();
            moveFrom(other);
        }
        return *this;
    }
    ~InlineFunction() { reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    R operator()(Args... args) const { return ops_->call(storage_, std::forward<Args>(args)...); }

  private:
    struct Ops {
        R (*call)(void*, Args&&...);
        void (*copy)(void*, const void*);
        void (*move)(void*, void*) noexcept;
        void (*destroy)(void*) noexcept;
    };
    template <class D>
    static constexpr Ops kOps = {
        [](void* f, Args&&... args) -> R {
            return (*static_cast<D*>(f))(std::forward<Args>(args)...);
        },
        [](void* to, const void* from) { ::new (to) D(*static_cast<const D*>(from)); },
        [](void* to, void* from) noexcept { ::new (to) D(std::move(*static_cast<D*>(from))); },
        [](void* f) noexcept { static_cast<D*>(f)->~D(); },
    };

    void reset() noexcept {
        if (ops_) ops_->destroy(storage_);
        ops_ = nullptr;
    }
    void copyFrom(const InlineFunction& other) {
        if (!other.ops_) return;
        other.ops_->copy(storage_, other.storage_);
        ops_ = other.ops_;
    }
    void moveFrom(InlineFunction& other) noexcept {
        if (!other.ops_) return;
        other.ops_->move(storage_, other.storage_);
        ops_ = other.ops_;
        other.reset();
    }

    // Called as std::function calls its target: the callable may change its own captures.
    alignas(std::max_align_t) mutable unsigned char storage_[Capacity];
    const Ops* ops_ = nullptr;
};

} // namespace mv
