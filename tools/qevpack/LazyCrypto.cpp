// Most of qevpack's commands hash and sign nothing, yet loading libcrypto when
// the process starts (some 21,000 relocations, over a hundred pages written)
// costs more than listing an archive of 10,000 entries. So qevpack is linked
// without it: the OpenSSL functions its code calls are defined here, and the
// first call loads the library and goes on to the real function.
#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The # operator takes its argument as written, unexpanded. Used directly on OPENSSL_SHLIB_VERSION
// it would give that name as text, not the number.
#define QEV_TEXT(x) #x
// The extra step lets the version expand before it is turned to text: where the headers define it
// as 3, the two literals join to "libcrypto.so.3". The library asked for is thus the one the
// headers belong to.
#define QEV_SONAME(version) "libcrypto.so." QEV_TEXT(version)

// The static handle is set by the first call alone, and threads that arrive meanwhile wait for it.
// It is never closed, since the pointers kept by the forwarders lead into the library until the
// process ends.
void* library() {
    static void* const handle = [] {
        // RTLD_NOW makes an unusable library fail here, with a message, and not in the middle of a
        // later call. RTLD_LOCAL keeps its symbols out of the lookups of other libraries.
        void* opened = ::dlopen(QEV_SONAME(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
        if (!opened) {
            std::fprintf(stderr, "qevpack: cannot load OpenSSL's libcrypto (%s); install it\n",
                         ::dlerror());
            // The forwarders have OpenSSL's own signatures, some of them void, so there is no
            // general way to hand this failure back to a caller.
            std::exit(1);
        }
        return opened;
    }();
    return handle;
}

template <typename Function>
Function real(const char* name) {
    // The search goes through the library's handle, not the whole process, where the forwarder of
    // the same name could be found and would call itself.
    void* found = ::dlsym(library(), name);
    if (!found) {
        std::fprintf(stderr, "qevpack: libcrypto has no %s; install OpenSSL %d\n", name,
                     OPENSSL_VERSION_MAJOR);
        std::exit(1);
    }
    // Nothing checks at run time that the symbol has this type; the cast relies on the headers and
    // the loaded library agreeing, which is why the version is part of the file name.
    return reinterpret_cast<Function>(found);
}

}  // namespace

// The header's declaration checks each definition's type.
#define QEV_FORWARD(result, name, parameters, arguments)             \
    extern "C" result name parameters {                              \
        static const auto function = real<decltype(&::name)>(#name); \
        return function arguments;                                   \
    }

// Each forwarder looks its function up once and keeps the pointer. Code that calls a further
// OpenSSL function needs a line here, or qevpack does not link. Forward the name that remains
// after macros: BIO_get_mem_data, for one, expands to BIO_ctrl. The parentheses around parameters
// and arguments keep their commas inside one macro argument.
QEV_FORWARD(long, BIO_ctrl, (BIO * b, int cmd, long larg, void* parg), (b, cmd, larg, parg))
QEV_FORWARD(int, BIO_free, (BIO * a), (a))
QEV_FORWARD(BIO*, BIO_new, (const BIO_METHOD* type), (type))
QEV_FORWARD(BIO*, BIO_new_mem_buf, (const void* buf, int len), (buf, len))
QEV_FORWARD(const BIO_METHOD*, BIO_s_secmem, (void), ())
QEV_FORWARD(void, ERR_clear_error, (void), ())
QEV_FORWARD(void, ERR_error_string_n, (unsigned long e, char* buf, size_t len), (e, buf, len))
QEV_FORWARD(unsigned long, ERR_get_error, (void), ())
QEV_FORWARD(int, EVP_DecodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))
QEV_FORWARD(int, EVP_EncodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))
QEV_FORWARD(int, EVP_Digest,
            (const void* data, size_t count, unsigned char* md, unsigned int* size,
             const EVP_MD* type, ENGINE* impl),
            (data, count, md, size, type, impl))
QEV_FORWARD(int, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD* type, ENGINE* impl),
            (ctx, type, impl))
QEV_FORWARD(int, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void* d, size_t cnt), (ctx, d, cnt))
QEV_FORWARD(int, EVP_DigestFinal_ex, (EVP_MD_CTX * ctx, unsigned char* md, unsigned int* s),
            (ctx, md, s))
QEV_FORWARD(int, EVP_DigestSignInit,
            (EVP_MD_CTX * ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* pkey),
            (ctx, pctx, type, e, pkey))
QEV_FORWARD(int, EVP_DigestSign,
            (EVP_MD_CTX * ctx, unsigned char* sigret, size_t* siglen, const unsigned char* tbs,
             size_t tbslen),
            (ctx, sigret, siglen, tbs, tbslen))
QEV_FORWARD(int, EVP_DigestVerifyInit,
            (EVP_MD_CTX * ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* pkey),
            (ctx, pctx, type, e, pkey))
QEV_FORWARD(int, EVP_DigestVerify,
            (EVP_MD_CTX * ctx, const unsigned char* sigret, size_t siglen, const unsigned char* tbs,
             size_t tbslen),
            (ctx, sigret, siglen, tbs, tbslen))
QEV_FORWARD(EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())
QEV_FORWARD(void, EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))
QEV_FORWARD(const EVP_MD*, EVP_md5, (void), ())
QEV_FORWARD(const EVP_MD*, EVP_sha256, (void), ())
QEV_FORWARD(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_id, (int id, ENGINE* e), (id, e))
QEV_FORWARD(void, EVP_PKEY_CTX_free, (EVP_PKEY_CTX * ctx), (ctx))
QEV_FORWARD(int, EVP_PKEY_keygen_init, (EVP_PKEY_CTX * ctx), (ctx))
QEV_FORWARD(int, EVP_PKEY_keygen, (EVP_PKEY_CTX * ctx, EVP_PKEY** ppkey), (ctx, ppkey))
QEV_FORWARD(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
QEV_FORWARD(int, EVP_PKEY_get_id, (const EVP_PKEY* pkey), (pkey))
QEV_FORWARD(int, EVP_PKEY_get_raw_public_key,
            (const EVP_PKEY* pkey, unsigned char* pub, size_t* len), (pkey, pub, len))
QEV_FORWARD(EVP_PKEY*, EVP_PKEY_new_raw_public_key,
            (int type, ENGINE* e, const unsigned char* pub, size_t len), (type, e, pub, len))
QEV_FORWARD(void, OPENSSL_cleanse, (void* ptr, size_t len), (ptr, len))
QEV_FORWARD(EVP_PKEY*, PEM_read_bio_PrivateKey,
            (BIO * out, EVP_PKEY** x, pem_password_cb* cb, void* u), (out, x, cb, u))
QEV_FORWARD(int, PEM_write_bio_PrivateKey,
            (BIO * out, const EVP_PKEY* x, const EVP_CIPHER* enc, const unsigned char* kstr,
             int klen, pem_password_cb* cb, void* u),
            (out, x, enc, kstr, klen, cb, u))
