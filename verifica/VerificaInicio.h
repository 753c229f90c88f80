#pragma once

struct TAmbienteVerificacao;
class TVerificacao;

// How the program starts: the desktop's autostart entry, the systemd user
// unit (enabled for every user or for some), or neither. Both on for the
// same user starts two copies.
void VerificaInicio(const TAmbienteVerificacao& ambiente, TVerificacao& v);
