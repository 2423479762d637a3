#pragma once
// Objects whose values are stored in sections (instruments, sheets,
// interfaces, the project's general options, the global settings) and the
// accessors that file entries and property entries share.
//
// An accessor is bound once per class, not per object: it receives the object
// it acts on at every call. One getter/setter pair can serve a whole indexed
// family of keys by reading EEIndex, which the caller publishes right before
// each call.

#include <functional>
#include <type_traits>

// Root of every object that a section is written from or read into. Owners
// derive from it (a QWidget subclass as its second base); the accessors cast
// it back to the class that declared the section.
class TFileObject
{
public:
    virtual ~TFileObject() = default;
};

template <typename T> using TGetter = std::function<T(TFileObject *obj)>;
template <typename T> using TSetter = std::function<void(TFileObject *obj, const T &value)>;

// The index published before every getter or setter call: the index of a
// family member, 0 for keys outside a family. Shared with the property editor.
extern int EEIndex;

// The object whose section is being written or read.
extern TFileObject *CurrentFileObject;
// The two objects of a running value copy.
extern TFileObject *CopySource;
extern TFileObject *CopyDest;

// The object as the class C that declared the section or page.
template <class C> C *ObjAs(TFileObject *obj)
{
    static_assert(std::is_base_of_v<TFileObject, C>);
    return static_cast<C *>(obj);
}

// Binders for member functions and fields. C is the class that declares the
// section; the member may belong to one of its bases.
template <class C, class B, class R> TGetter<std::remove_cvref_t<R>> GetterOf(R (B::*m)() const)
{
    static_assert(std::is_base_of_v<B, C>);
    return [m](TFileObject *obj) -> std::remove_cvref_t<R> { return (ObjAs<C>(obj)->*m)(); };
}

template <class C, class B, class R> TGetter<std::remove_cvref_t<R>> GetterOf(R (B::*m)())
{
    static_assert(std::is_base_of_v<B, C>);
    return [m](TFileObject *obj) -> std::remove_cvref_t<R> { return (ObjAs<C>(obj)->*m)(); };
}

template <class C, class B, class A> TSetter<std::remove_cvref_t<A>> SetterOf(void (B::*m)(A))
{
    static_assert(std::is_base_of_v<B, C>);
    return [m](TFileObject *obj, const std::remove_cvref_t<A> &v) { (ObjAs<C>(obj)->*m)(v); };
}

template <class C, class B, class T> TGetter<T> FieldGetter(T B::*field)
{
    static_assert(std::is_base_of_v<B, C>);
    return [field](TFileObject *obj) -> T { return ObjAs<C>(obj)->*field; };
}

template <class C, class B, class T> TSetter<T> FieldSetter(T B::*field)
{
    static_assert(std::is_base_of_v<B, C>);
    return [field](TFileObject *obj, const T &v) { ObjAs<C>(obj)->*field = v; };
}
