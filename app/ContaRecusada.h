#pragma once

#include <sys/types.h>

#include <QString>

// Root in a folder its group shares: every file it made there would be
// root's, and the folder's sticky bit would let no account of the group
// replace it again (the journal's rewrite, the log's rotation). The text
// that says so, or empty when `uid` may run from `pasta` (any account but
// root, and root in a folder only it writes, as a developer's build).
// `quem` names the program in the text.
QString MotivoContaRecusada(uid_t uid, const QString& pasta,
                            const QString& quem = QStringLiteral("O comunicador"));
