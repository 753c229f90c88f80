/*
 * Collects check results in order and renders them as text or JSON. Ok, Aviso and Falha each
 * append an item, and only faults carry a start-up code. TemFalha scans for any fault and drives
 * both the exit code and the JSON ok flag, so warnings never make a run fail.
 */
#include "verifica/Verificacao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

void TVerificacao::Ok(const QString& assunto, const QString& texto) {
    m_itens.push_back({assunto, TEstadoItem::Ok, texto, {}, 0});
}

void TVerificacao::Aviso(const QString& assunto, const QString& texto, const QString& acao) {
    m_itens.push_back({assunto, TEstadoItem::Aviso, texto, acao, 0});
}

void TVerificacao::Falha(const QString& assunto, const QString& texto, const QString& acao,
                         int codigoInicio) {
    m_itens.push_back({assunto, TEstadoItem::Falha, texto, acao, codigoInicio});
}

bool TVerificacao::TemFalha() const {
    return std::any_of(m_itens.cbegin(), m_itens.cend(),
                       [](const TItemVerificacao& i) { return i.Estado == TEstadoItem::Falha; });
}

namespace {

QString NomeEstado(TEstadoItem estado) {
    switch (estado) {
        case TEstadoItem::Ok:
            return QStringLiteral("ok");
        case TEstadoItem::Aviso:
            return QStringLiteral("aviso");
        case TEstadoItem::Falha:
            return QStringLiteral("falha");
    }
    // Reached only for a value outside the enum, which then renders as an empty label.
    return {};
}

}  // namespace

QString TVerificacao::Texto() const {
    QString texto;
    for (const TItemVerificacao& i : m_itens) {
        QString rotulo = NomeEstado(i.Estado);
        // Warnings and faults are uppercased so they stand out. The label is padded to seven
        // characters, so "ok" gets five spaces and "AVISO" gets two.
        if (i.Estado != TEstadoItem::Ok)
            rotulo = rotulo.toUpper();
        texto += rotulo.leftJustified(7) + i.Assunto + QStringLiteral(": ") + i.Texto;
        // Code 78 is named as needing a person; any other non-zero code is printed with its number
        // as one that may pass by itself.
        if (i.CodigoInicio == 78)
            texto += QStringLiteral(" (o programa não inicia: código 78, só uma pessoa resolve)");
        else if (i.CodigoInicio != 0)
            texto += QStringLiteral(" (o programa não inicia: código %1, pode passar sozinho)")
                         .arg(i.CodigoInicio);
        if (!i.Acao.isEmpty())
            texto += QStringLiteral(". O que fazer: ") + i.Acao;
        texto += u'\n';
    }
    return texto;
}

QByteArray TVerificacao::Json(const QString& versao) const {
    QJsonArray itens;
    for (const TItemVerificacao& i : m_itens) {
        QJsonObject o{{QStringLiteral("assunto"), i.Assunto},
                      {QStringLiteral("estado"), NomeEstado(i.Estado)},
                      {QStringLiteral("texto"), i.Texto}};
        // The action is left out of an item when it is empty, and the start-up code when it is
        // zero.
        if (!i.Acao.isEmpty())
            o.insert(QStringLiteral("acao"), i.Acao);
        if (i.CodigoInicio != 0)
            o.insert(QStringLiteral("codigo_inicio"), i.CodigoInicio);
        itens.append(o);
    }
    const QJsonObject raiz{{QStringLiteral("versao"), versao},
                           {QStringLiteral("ok"), !TemFalha()},
                           {QStringLiteral("itens"), itens}};
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}
