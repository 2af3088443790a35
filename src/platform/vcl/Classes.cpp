#include "platform/vcl/Classes.h"

void TPersistent::Assign(TPersistent* source) {
    if (source == nullptr) {
        AssignError(nullptr);
    }
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    const std::string sourceName = source != nullptr ? source->ClassName() : "nil";
    throw EAssignError("Cannot assign a " + sourceName + " to a " + ClassName());
}
