#pragma once

#include <QString>
#include <vector>

// What the station check finds, one item a line: "ok", a warning that needs
// nothing now, or a fault with what to do. A fault that would stop the
// program's start-up carries the exit code the program ends with
// (1: a restart may mend it; 78: only a person can).
enum class TEstadoItem { Ok, Aviso, Falha };

struct TItemVerificacao {
    QString Assunto;  // what was checked, e.g. "banco de dados"
    TEstadoItem Estado = TEstadoItem::Ok;
    QString Texto;  // what was found
    QString Acao;   // what to do; empty when nothing
    int CodigoInicio = 0;
};

class TVerificacao final {
  public:
    void Ok(const QString& assunto, const QString& texto);
    void Aviso(const QString& assunto, const QString& texto, const QString& acao = {});
    void Falha(const QString& assunto, const QString& texto, const QString& acao,
               int codigoInicio = 0);
    void Acrescenta(TItemVerificacao item) { m_itens.push_back(std::move(item)); }

    const std::vector<TItemVerificacao>& Itens() const { return m_itens; }
    bool TemFalha() const;
    // 0 when nothing failed, 1 otherwise.
    int CodigoSaida() const { return TemFalha() ? 1 : 0; }

    // One line an item: "ok      assunto: texto", "AVISO   ...", "FALHA   ... O que
    // fazer: ...".
    QString Texto() const;
    // The same as one JSON object, for a fleet's tools.
    QByteArray Json(const QString& versao) const;

  private:
    std::vector<TItemVerificacao> m_itens;
};
