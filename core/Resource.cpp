/*
 * Holds the one refusal that both Resource::modify and the unspecialized ResourceModify end in.
 */
#include "core/Resource.h"

#include "core/Error.h"
#include "core/Tokenizer.h"

void refuseModify(const Tokenizer& tokens) {
  throw error(tokens.where() + ": call of modify not alowed on this Resource");
}

void Resource::modify(Tokenizer& tokens) { refuseModify(tokens); }
