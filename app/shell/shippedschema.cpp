/*
 * Builds the shipped table list once, on first call, from the generated include.
 */
#include "shell/shippedschema.h"

const QList<TabelLivrat>& SchemaLivrata() {
    static const QList<TabelLivrat> schema = {
#include "shippedschema.inc"
    };
    return schema;
}
