#pragma once

// The physical floor of storing one fueling: one MvAbast row inserted and
// committed over the raw client interface, and one journal line appended
// and flushed. What the benchmarks compare the program's own storing with,
// measured in the same run on the same disk.

#include <fcntl.h>
#include <firebird/Interface.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <vector>

// The INSERT of one MvAbast row and its commit over the raw client
// interface: statement prepared once, one transaction per row.
class TPisoInsert {
  public:
    explicit TPisoInsert(const QString& banco)
        : m_master(Firebird::fb_get_master_interface()), m_status(m_master->getStatus()) {
        using namespace Firebird;
        IXpbBuilder* dpb =
            m_master->getUtilInterface()->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&m_status, isc_dpb_password, "masterkey");
        const QByteArray caminho = QFile::encodeName(banco);
        m_att = m_master->getDispatcher()->attachDatabase(&m_status, caminho.constData(),
                                                          dpb->getBufferLength(&m_status),
                                                          dpb->getBuffer(&m_status));
        dpb->dispose();
        ITransaction* tra = m_att->startTransaction(&m_status, sizeof kTpb, kTpb);
        const char* sql =
            "INSERT INTO MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, "
            "CodGrade, CodFid, PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        m_stmt = m_att->prepare(&m_status, tra, 0, sql, 1, IStatement::PREPARE_PREFETCH_METADATA);
        tra->commit(&m_status);
        m_meta = m_stmt->getInputMetadata(&m_status);
        m_buffer.assign(m_meta->getMessageLength(&m_status), 0);
        ISC_TIMESTAMP data;
        data.timestamp_date = m_master->getUtilInterface()->encodeDate(2024, 12, 25);
        data.timestamp_time = 0;
        Valor(0, &data, sizeof data);
        Texto(1, "14:35:00");
        Texto(2, "01");
        Texto(3, "GASOLINA COMUM");
        Numero(4, 4.25);
        Numero(5, 25.5);
        Texto(6, "001");
        Texto(7, "01");
        Nulo(8);
        Numero(9, 6.0);
        Numero(10, 0.0);
        Texto(11, "N");
        Inteiro(12, 42);
        Inteiro(13, 1);
        Numero(14, 10250.5);
    }
    ~TPisoInsert() {
        try {
            if (m_meta)
                m_meta->release();
            if (m_stmt)
                m_stmt->free(&m_status);
            if (m_att)
                m_att->detach(&m_status);
        } catch (const Firebird::FbException&) {
            // The run is over; a failed teardown changes none of its figures.
        }
        m_status.dispose();
    }

    void Executa() {
        Firebird::ITransaction* tra = m_att->startTransaction(&m_status, sizeof kTpb, kTpb);
        m_stmt->execute(&m_status, tra, m_meta, m_buffer.data(), nullptr, nullptr);
        tra->commit(&m_status);
    }

    // Row `n` of a run of distinct fuelings, as a station stores them: a
    // minute apart, round-robin over three nozzles, each with its own
    // register number, so every index takes a new key.
    void Executa(int n) {
        ISC_TIMESTAMP data;
        data.timestamp_date = m_master->getUtilInterface()->encodeDate(
            2030, unsigned(1 + n / 1440 / 28 % 12), unsigned(1 + n / 1440 % 28));
        data.timestamp_time = 0;
        Valor(0, &data, sizeof data);
        char hora[16];
        std::snprintf(hora, sizeof hora, "%02d:%02d:00", n / 60 % 24, n % 60);
        Texto(1, hora);
        const char* bicos[] = {"01", "02", "03"};
        Texto(2, bicos[n % 3]);
        Inteiro(12, 1 + n % 9999);
        Numero(14, 10250.5 + n * 20.0);
        Executa();
    }

  private:
    // Values in the statement's own input message, typed as declared.
    void Valor(unsigned i, const void* dado, std::size_t tamanho) {
        std::memcpy(m_buffer.data() + m_meta->getOffset(&m_status, i), dado, tamanho);
        const short naoNulo = 0;
        std::memcpy(m_buffer.data() + m_meta->getNullOffset(&m_status, i), &naoNulo,
                    sizeof naoNulo);
    }
    void Nulo(unsigned i) {
        const short nulo = -1;
        std::memcpy(m_buffer.data() + m_meta->getNullOffset(&m_status, i), &nulo, sizeof nulo);
    }
    void Texto(unsigned i, const char* texto) {
        const unsigned tamanho = m_meta->getLength(&m_status, i);
        std::vector<char> dado;
        const auto n = static_cast<unsigned short>(std::strlen(texto));
        if (m_meta->getType(&m_status, i) == SQL_VARYING) {
            dado.resize(sizeof n + n);
            std::memcpy(dado.data(), &n, sizeof n);
            std::memcpy(dado.data() + sizeof n, texto, n);
        } else {
            dado.assign(tamanho, ' ');
            std::memcpy(dado.data(), texto, n);
        }
        Valor(i, dado.data(), dado.size());
    }
    void Numero(unsigned i, double v) { Valor(i, &v, sizeof v); }
    void Inteiro(unsigned i, int v) { Valor(i, &v, sizeof v); }

    // What the program's connection uses: read committed, record versions,
    // waiting on locks.
    static constexpr unsigned char kTpb[] = {
        isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};

    Firebird::IMaster* m_master;
    Firebird::ThrowStatusWrapper m_status;
    Firebird::IAttachment* m_att = nullptr;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IMessageMetadata* m_meta = nullptr;
    std::vector<unsigned char> m_buffer;
};

// One line the size of a journal entry appended to a file and flushed, as
// the journal does before a fueling is decoded.
class TPisoDiario {
  public:
    explicit TPisoDiario(const QString& arquivo)
        : m_fd(::open(QFile::encodeName(arquivo).constData(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)),
          // "P <n> <date> <time> S " and a standard record in hexadecimal.
          m_linha(QByteArray("P 1 25/12/2024 14:35:07 S ") + QByteArray(288, 'A') + "\r\n") {}
    ~TPisoDiario() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TPisoDiario(const TPisoDiario&) = delete;
    TPisoDiario& operator=(const TPisoDiario&) = delete;

    bool Executa() {
        return m_fd >= 0 &&
               ::write(m_fd, m_linha.constData(), std::size_t(m_linha.size())) ==
                   ssize_t(m_linha.size()) &&
               ::fdatasync(m_fd) == 0;
    }

  private:
    int m_fd;
    QByteArray m_linha;
};
