// Closures: small heap callables binding an object and one of its member
// functions. Every callback between subsystems uses them.
//
// Ownership: whoever stores a closure stores its own Clone() and deletes the
// one it replaces; the giver keeps (and deletes) the one it passed.
//
//   ClosureDispatcher_1<A>             void(A)
//   ClosureDispatcher_2<A, B>          void(A, B)
//   ClosureDispatcher_1R<A, R>         R(A)
//   ClosureDispatcher_3R<A, B, C, R>   R(A, B, C)
// and their concrete forms ClosureDispMethod_*<T, ...> over `T::*method`.
#pragma once

namespace KX {

template <typename A>
class ClosureDispatcher_1 {
public:
    virtual ~ClosureDispatcher_1() = default;
    virtual void operator()(A a) const = 0;
    // A heap copy; the caller owns it.
    virtual ClosureDispatcher_1* Clone() const = 0;
};

template <typename A, typename B>
class ClosureDispatcher_2 {
public:
    virtual ~ClosureDispatcher_2() = default;
    virtual void operator()(A a, B b) const = 0;
    virtual ClosureDispatcher_2* Clone() const = 0;
};

template <typename A, typename R>
class ClosureDispatcher_1R {
public:
    virtual ~ClosureDispatcher_1R() = default;
    virtual R operator()(A a) const = 0;
    virtual ClosureDispatcher_1R* Clone() const = 0;
};

template <typename A, typename B, typename C, typename R>
class ClosureDispatcher_3R {
public:
    virtual ~ClosureDispatcher_3R() = default;
    virtual R operator()(A a, B b, C c) const = 0;
    virtual ClosureDispatcher_3R* Clone() const = 0;
};

// The object must outlive every call through the closure.
template <typename T, typename A>
class ClosureDispMethod_1 : public ClosureDispatcher_1<A> {
public:
    using Method = void (T::*)(A);
    ClosureDispMethod_1(T* object, Method method) : object(object), method(method) {}
    void operator()(A a) const override { (object->*method)(a); }
    ClosureDispatcher_1<A>* Clone() const override { return new ClosureDispMethod_1(*this); }

private:
    T* object;
    Method method;
};

template <typename T, typename A, typename B>
class ClosureDispMethod_2 : public ClosureDispatcher_2<A, B> {
public:
    using Method = void (T::*)(A, B);
    ClosureDispMethod_2(T* object, Method method) : object(object), method(method) {}
    void operator()(A a, B b) const override { (object->*method)(a, b); }
    ClosureDispatcher_2<A, B>* Clone() const override { return new ClosureDispMethod_2(*this); }

private:
    T* object;
    Method method;
};

template <typename T, typename A, typename R>
class ClosureDispMethod_1R : public ClosureDispatcher_1R<A, R> {
public:
    using Method = R (T::*)(A);
    ClosureDispMethod_1R(T* object, Method method) : object(object), method(method) {}
    R operator()(A a) const override { return (object->*method)(a); }
    ClosureDispatcher_1R<A, R>* Clone() const override { return new ClosureDispMethod_1R(*this); }

private:
    T* object;
    Method method;
};

template <typename T, typename A, typename B, typename C, typename R>
class ClosureDispMethod_3R : public ClosureDispatcher_3R<A, B, C, R> {
public:
    using Method = R (T::*)(A, B, C);
    ClosureDispMethod_3R(T* object, Method method) : object(object), method(method) {}
    R operator()(A a, B b, C c) const override { return (object->*method)(a, b, c); }
    ClosureDispatcher_3R<A, B, C, R>* Clone() const override { return new ClosureDispMethod_3R(*this); }

private:
    T* object;
    Method method;
};

}  // namespace KX
