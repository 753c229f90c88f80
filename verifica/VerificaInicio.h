#pragma once

struct TAmbienteVerificacao;
class TVerificacao;

// How the program starts: the desktop's autostart entry, the systemd user
// unit (enabled for every user or for some), or neither. The package's entry
// steps aside for a user whose unit is enabled; an entry that does not (a
// copy of an older one in the user's own folder) starts a second copy.
void VerificaInicio(const TAmbienteVerificacao& ambiente, TVerificacao& v);
