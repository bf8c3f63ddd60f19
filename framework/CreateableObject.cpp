/*
 * Provides a creator that checks its class reference once, at construction, so that
 * CreateInterface can later make an instance of that class on each call and hand it out as an
 * interface.
 */
#include "framework/CreateableObject.h"

TCreatorImplement::TCreatorImplement(const TClass* objectClass) : FObjectClass(objectClass) {
  if (objectClass == nullptr || !objectClass->InheritsFrom(ClassOf<TCreateableObject>()))
    throw EClassError(std::string("Keine erzeugbare Klasse: ") + (objectClass ? objectClass->ClassName() : "nil"));
}

IPtr<IInterface> TCreatorImplement::CreateInterface() {
  return Query<IInterface>(CreateAs<TCreateableObject>(FObjectClass));
}

IPtr<ICreator> NewCreatorImplement(const TClass* objectClass) {
  return IPtr<ICreator>(NewObject<TCreatorImplement>(objectClass));
}
