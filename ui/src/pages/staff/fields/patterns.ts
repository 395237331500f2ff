// Field patterns compile with the "v" flag, where a bare "-" inside a class voids the whole pattern.
export const slugPattern = "[a-z0-9\\-]{3,48}";
export const groupKeyPattern = "[a-z0-9_\\-]{1,32}";
