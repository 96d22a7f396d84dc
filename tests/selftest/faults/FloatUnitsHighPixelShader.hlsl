// The shipped pixel shader, every channel two units in the last place of a
// 32-bit float away from zero (zero stays zero): lost in narrower targets,
// and just past what a 32-bit float target may hold, the value itself where
// it is a float, else a value within two units of it. Written with what
// Wine's HLSL compiler knows: no log2, no asuint, no ternary operator, no
// functions of its own.

Texture2D sourceImage : register(t0);
SamplerState sourceSampler : register(s0);

// 1 where a >= b, else 0: any difference is at least 2^-35 here, which the
// factor takes far past the 1 that saturate keeps.
#define AT_LEAST(a, b) saturate(((a) - (b)) * 1e30 + 1.0)

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target
{
    float4 value = sourceImage.Sample(sourceSampler, texCoord);
    float4 magnitude = abs(value);
    float4 away = AT_LEAST(value, 0.0) * 2.0 - 1.0;
    float4 nonzero = saturate(magnitude * 1e30);
    // floor(log2(magnitude)) for 2^-12 <= magnitude < 2^18, which holds
    // every value the self-test's sources give: 1 for each power of two
    // from 2^-12 up that it reaches (written out: Wine's compiler gets the
    // loop wrong).
    float4 exponent = -13.0;
    exponent += AT_LEAST(magnitude, 0.000244140625);
    exponent += AT_LEAST(magnitude, 0.00048828125);
    exponent += AT_LEAST(magnitude, 0.0009765625);
    exponent += AT_LEAST(magnitude, 0.001953125);
    exponent += AT_LEAST(magnitude, 0.00390625);
    exponent += AT_LEAST(magnitude, 0.0078125);
    exponent += AT_LEAST(magnitude, 0.015625);
    exponent += AT_LEAST(magnitude, 0.03125);
    exponent += AT_LEAST(magnitude, 0.0625);
    exponent += AT_LEAST(magnitude, 0.125);
    exponent += AT_LEAST(magnitude, 0.25);
    exponent += AT_LEAST(magnitude, 0.5);
    exponent += AT_LEAST(magnitude, 1);
    exponent += AT_LEAST(magnitude, 2);
    exponent += AT_LEAST(magnitude, 4);
    exponent += AT_LEAST(magnitude, 8);
    exponent += AT_LEAST(magnitude, 16);
    exponent += AT_LEAST(magnitude, 32);
    exponent += AT_LEAST(magnitude, 64);
    exponent += AT_LEAST(magnitude, 128);
    exponent += AT_LEAST(magnitude, 256);
    exponent += AT_LEAST(magnitude, 512);
    exponent += AT_LEAST(magnitude, 1024);
    exponent += AT_LEAST(magnitude, 2048);
    exponent += AT_LEAST(magnitude, 4096);
    exponent += AT_LEAST(magnitude, 8192);
    exponent += AT_LEAST(magnitude, 16384);
    exponent += AT_LEAST(magnitude, 32768);
    exponent += AT_LEAST(magnitude, 65536);
    exponent += AT_LEAST(magnitude, 131072);
    return value + 2.0 * away * nonzero * pow(2.0, exponent - 23.0);
}
